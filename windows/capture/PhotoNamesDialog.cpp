/*
 * Offers the photo holders used by the current design and answers the chosen one's key or source.
 * The constructor fills the list and runs the dialog itself, so the result is ready once it
 * returns. The selection methods read the list control afterwards and look the name up in
 * holders_, a reference, so the list of holders must outlive the dialog.
 */
#include "windows/capture/PhotoNamesDialog.h"

#include "platform/framework/QtText.h"
#include "platform/help/HelpLink.h"
#include "resources/Ids.h"

#include <QListWidget>

#include <cstdlib>

namespace {
using ids::ctl::SelectPhotoHolder::kHolders;

std::function<bool(int32_t)> keysOfCurrentDesign(const BadgeDescriptor& descriptor) {
  const Card* design = descriptor.designByIndex(-1);
  if (!design) return nullptr;
  // A negative key is refused first, since the cast would turn -1 into 4294967295.
  return [design](int32_t key) { return key >= 0 && design->usesPhotoKey(static_cast<uint32_t>(key)) != 0; };
}
}  // namespace

PhotoHolderDialog::PhotoHolderDialog(QWidget* parent, const BadgeDescriptor& descriptor)
    : PhotoHolderDialog(parent, descriptor.photoNames(), keysOfCurrentDesign(descriptor)) {}

void PhotoHolderDialog::onButton(int id) {
  if (id == 9) {
    HelpLink{ids::help::kChoosingPhotoHolder};
    return;
  }
  fw::Dialog::onButton(id);
}

PhotoHolderDialog::PhotoHolderDialog(QWidget* parent, const PhotoNamesList& holders,
                                     const std::function<bool(int32_t)>& keyUsed)
    : fw::Dialog(parent, ids::dlg::kSelectPhotoHolder), holders_(holders) {
  std::vector<zString> names;
  if (keyUsed) holders.fillNames(names, keyUsed);
  auto* list = controlAs<QListWidget>(kHolders);
  for (const zString& name : names) list->addItem(fw::toQt(name));
  if (!names.empty()) list->setCurrentRow(0);
  // Nothing to choose: the main photo alone, or a name that does not start
  // with a number other than 0.
  if (names.empty() || (names.size() == 1 && std::atoi(names[0].c_str()) == 0)) {
    // Any sole name is already the current row, so the selection methods answer it though no
    // window was shown.
    accepted_ = true;
    return;
  }
  move(20, 20);
  accepted_ = run() == 1;
}

std::optional<zString> PhotoHolderDialog::selectedName() const {
  auto* list = controlAs<QListWidget>(kHolders);
  if (list->count() == 0) return std::nullopt;
  const QList<QListWidgetItem*> selected = list->selectedItems();
  // A selected row wins, then the current one, then the first, so a filled list yields a name.
  const QListWidgetItem* item = selected.isEmpty() ? list->currentItem() : selected.front();
  if (!item) item = list->item(0);
  return fw::fromQt(item->text());
}

int32_t PhotoHolderDialog::selectedKey() const {
  const auto name = selectedName();
  return name ? holders_.keyOfName(*name) : -1;
}

std::optional<zString> PhotoHolderDialog::selectedSource() const {
  const auto name = selectedName();
  return name ? holders_.sourceOfName(*name) : std::nullopt;
}
