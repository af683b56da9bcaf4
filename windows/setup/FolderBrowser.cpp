/*
 * Finds a folder for the user, judged by the files in it that match a pattern. select() is the
 * shared test: the folder dialog's status text and button, its closing and scripted answers all go
 * through it, so they follow one rule. The directory dialog works on its caller's Filename, whose
 * name and extension are the pattern. Browse there runs a FolderBrowser, puts the chosen folder
 * into that Filename and fills the list again.
 */
#include "windows/setup/FolderBrowser.h"

#include "foundation/TextFill.h"
#include "platform/framework/CommonDialogs.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Resources.h"
#include "platform/framework/Responder.h"
#include "resources/Ids.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

namespace ctl = ids::ctl::DirectorySelection;

// Qt's folder dialog with the browser's file count under it; it closes only
// on a folder the browser accepts.
class CountingFolderDialog : public QFileDialog {
 public:
  CountingFolderDialog(QWidget* parent, const zString& title, const zString& start, const FolderBrowser& browser)
      : QFileDialog(parent, fw::toQt(title), fw::toQt(start)), browser_(browser) {
    // Only Qt's own dialog has the layout and button box used below, so this comes before layout()
    // is read.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly);
    status_ = new QLabel(this);
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) grid->addWidget(status_, grid->rowCount(), 0, 1, -1);
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) { selected(path); });
    connect(this, &QFileDialog::directoryEntered, this, [this](const QString& path) { selected(path); });
    // The starting folder gets its status and button state here, without waiting for a signal.
    selected(fw::toQt(start));
  }

  void accept() override {
    const QStringList chosen = selectedFiles();
    // The folder is tested again here, so closing does not depend on the button's state, which is
    // set with a delay. A refused folder leaves the dialog open.
    if (chosen.isEmpty() || !browser_.select(fw::fromQt(chosen.front())).okEnabled) {
      QApplication::beep();
      return;
    }
    QFileDialog::accept();
  }

 private:
  void selected(const QString& path) {
    const FolderBrowser::Selection selection = browser_.select(fw::fromQt(path));
    status_->setText(fw::toQt(selection.status));
    // After the dialog's own update of its button, which would undo this.
    QTimer::singleShot(0, this, [this, on = selection.okEnabled] {
      if (auto* box = findChild<QDialogButtonBox*>())
        if (QPushButton* open = box->button(QDialogButtonBox::Open)) open->setEnabled(on);
    });
  }

  // Not owned: the browser must outlive the dialog, as it does in choose(), where the dialog is a
  // local.
  const FolderBrowser& browser_;
  QLabel* status_ = nullptr;
};

zString lower(zString text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

FolderBrowser::FolderBrowser(QWidget* owner, zString title, std::optional<zString> pattern)
    : owner_(owner), title_(std::move(title)), pattern_(std::move(pattern)) {}

FolderBrowser::Selection FolderBrowser::select(const zString& folder) const {
  Selection selection;
  std::error_code ec;
  // With the error code a path that cannot be examined counts as no folder instead of throwing.
  // The result is then the default: not accepted, count 0, no status.
  if (folder.empty() || !std::filesystem::is_directory(std::filesystem::path(folder), ec)) return selection;
  if (!pattern_) {
    selection.okEnabled = true;
    return selection;
  }
  Filename search;
  search.setFolder(folder);
  search.setNameExt(*pattern_);
  selection.count = search.countFiles(false);
  // Three matching files enable the button and put "3" into the text; none disables it.
  selection.okEnabled = selection.count > 0;
  selection.status = selection.count > 0
                         ? fillText(fw::loadString(ids::str::kMatchingFilesFound), {std::to_string(selection.count)})
                         : fw::loadString(ids::str::kNoMatchingFiles);
  return selection;
}

std::optional<zString> FolderBrowser::choose(const zString& startFolder) {
  // An active responder answers in place of the dialog, so no window opens.
  if (fw::ScriptedResponder* responder = fw::ScriptedResponder::active()) {
    std::optional<zString> answer = responder->respondCommon("folder", title_, pattern_.value_or(zString()));
    // A user could not have confirmed a folder the browser does not accept.
    if (answer && !select(*answer).okEnabled) return std::nullopt;
    return answer;
  }
  CountingFolderDialog dialog(owner_, title_, startFolder, *this);
  fw::centreOverParent(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return fw::fromQt(dialog.selectedFiles().front());
}

std::vector<zString> matchingFileNames(const Filename& folder) {
  // The search runs on a copy, which leaves the caller's Filename alone.
  Filename search = folder;
  std::vector<zString> names;
  // Zero means a file was found; any other result ends the loop, so no match gives an empty list.
  for (int r = search.findFirst(); r == 0; r = search.findNext()) names.push_back(search.nameExt());
  std::sort(names.begin(), names.end(), [](const zString& a, const zString& b) { return lower(a) < lower(b); });
  return names;
}

// The Filename is held by reference and must outlive the dialog. Browse changes it at once, so a
// caller that needs the former folder after Cancel must keep a copy.
DirectorySelectionDialog::DirectorySelectionDialog(QWidget* parent, Filename& folder, const zString& instruction,
                                                   const zString& caption, const zString& browseTitle)
    : fw::Dialog(parent, ids::dlg::kDirectorySelection), folder_(folder), browseTitle_(browseTitle) {
  if (!caption.empty()) setWindowTitle(fw::toQt(caption));
  fw::setControlText(this, ctl::kInstruction, instruction);
  if (auto* list = controlAs<QListWidget>(ctl::kFiles)) list->installEventFilter(this);
  refresh();
}

bool DirectorySelectionDialog::ask() {
  accepted_ = run() == 1;
  return accepted_;
}

// The list only shows what the folder holds: focus on it goes on to Browse.
bool DirectorySelectionDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn && watched == control(ctl::kFiles)) {
    if (auto* list = controlAs<QListWidget>(ctl::kFiles)) list->clearSelection();
    if (QWidget* browse = control(ctl::kBrowse)) browse->setFocus();
  }
  return fw::Dialog::eventFilter(watched, event);
}

void DirectorySelectionDialog::refresh() {
  fw::setControlText(this, ctl::kFolder, folder_.folder(true));
  if (auto* list = controlAs<QListWidget>(ctl::kFiles)) {
    // Without this a second refresh would add to the names of the former folder.
    list->clear();
    for (const zString& name : matchingFileNames(folder_)) list->addItem(fw::toQt(name));
  }
}

void DirectorySelectionDialog::onButton(int id) {
  if (id == ctl::kBrowse) {
    // A pattern is passed in every case, so a folder without a matching file cannot be chosen
    // here.
    FolderBrowser browser(this, browseTitle_, folder_.nameExt());
    if (std::optional<zString> chosen = browser.choose(folder_.folder(false))) {
      folder_.setFolder(*chosen);
      refresh();
    }
    // Browse ends here and does not reach the base class's button handling.
    return;
  }
  fw::Dialog::onButton(id);
}
