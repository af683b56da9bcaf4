/*
 * Collects the answers for a new badge database over five pages (kind of road, table name, user
 * fields, card template, finish) and hands them out through getters and fillDescriptor; the table
 * itself is not made here. The constructor finds or makes the standard data source first, then
 * builds the pages, which call back into the wizard to open and close Next. They share a count for
 * that: a disableNext holds until an enableNext or clearNextDisables undoes it, and onButton sets
 * the count for the coming page before moving on. runWizard shows the pages and tells whether the
 * user finished or took the expert road.
 */
#include "windows/setup/DatabaseCreationWizard.h"

#include "database/dbData.h"
#include "windows/setup/FolderBrowser.h"
#include "windows/setup/ImportChoice.h"
#include "design/BadgeDrawing.h"
#include "design/Card.h"
#include "design/DisplayZoom.h"
#include "windows/editor/DesignDialogs.h"
#include "foundation/KeywordCheck.h"
#include "foundation/MessageDialog.h"
#include "foundation/TextFill.h"
#include "foundation/ZoomDisplay.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Resources.h"
#include "platform/framework/display/Display.h"
#include "platform/odbc/Odbc.h"
#include "platform/odbc/OdbcInstaller.h"
#include "resources/Ids.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using fw::fromQt;
using fw::toQt;

namespace {

namespace ctl = ids::ctl;
using ids::str::kErrorHeader;
// How many consecutive string ids, from kFirstReservedWord on, are handed to findReservedWord as
// the word list; it has to follow the string resources.
constexpr int kReservedWordCount = 324;
constexpr int kDefaultLength = 40;
constexpr int kDefaultStart = 1;
// Columns as text() counts them: 0 is the row header with the field name, so column n is table
// column n - 1. The value is thus table column 2, and the data type is the hidden table column 3.
constexpr int kColumnAlias = 1, kColumnValue = 3, kColumnDataType = 4;

// The position in this list is the type code: setType and the hidden column use it,
// predefinedFields gives it and fillDescriptor translates it. kTypeRadios has to keep the same
// order, and a new order needs changes in all of these.
const char* const kTypeTexts[] = {"Alphanumeric", "Numeric", "Counter", "Date", "Time", "TimeStamp"};
const int kTypeRadios[] = {ctl::WizardFields::kAlphanumeric, ctl::WizardFields::kNumeric,
                           ctl::WizardFields::kCounter,      ctl::WizardFields::kDate,
                           ctl::WizardFields::kTime,         ctl::WizardFields::kDateTime};

bool sameNameNoCase(const zString& a, const zString& b) {
  return QString::compare(toQt(a), toQt(b), Qt::CaseInsensitive) == 0;
}

bool isReservedWord(const zString& name) {
  // An id without a string answers "none" instead of being loaded, so a gap in the word list is no
  // error here.
  const StringLookup lookup = [](int id) -> std::optional<zString> {
    if (!fw::hasString(id)) return std::nullopt;
    return fw::loadString(id);
  };
  return findReservedWord(name, ids::str::kFirstReservedWord, kReservedWordCount, lookup).has_value();
}

// The number after "=" in a value text; 0 when there is none ("-").
int valueOfText(const zString& text) {
  // Reads back what valueText wrote: a text ending in "=12" gives 12. A text without "=" gives 0,
  // which is also what the "-" of dates and times comes to.
  const std::size_t at = text.find('=');
  return at == zString::npos ? 0 : std::atoi(text.c_str() + at + 1);
}

// The template folder the wizard listed last in this run.
zString& lastTemplateFolder() {
  // A function static outlives the wizard, so the next wizard of the same run starts in this
  // folder. It is empty until listTemplates has run once.
  static zString folder;
  return folder;
}

// The card's size in device pixels at zoom 1000 on a display like `display`.
QSize cardExtent(const Card& card, zDisplay& display) {
  // Zoom depends on the device, so the size is worked out for the given display; fitCardPreview
  // then scales from these unzoomed pixels.
  ZoomDisplay zoom(zoomDeviceOf(display));
  zoom.setZoom(ZoomDisplay::kNoZoom);
  const StreamSize size = card.size();
  const ZoomPoint device = zoom.toDevicePoint({size.width, size.height});
  return {device.x, device.y};
}

}  // namespace

// An empty answer means the source was reached. A failure without a driver message therefore
// answers with the source's name, since an empty text would read as success. The connection is a
// trial and is given up on return.
zString whySourceUnreachable(const SQLDataSourceName& source) {
  std::unique_ptr<odbcCONNECT> connection = odbcENV::instance().allocConnect();
  if (!connection) return "ODBC";
  // The caller shows the reason in its own message, so the error is fetched with lastError below.
  connection->setErrorMode(0);
  if (connection->driverConnect(dbConnection::connectionText(source))) return {};
  const zString why = connection->lastError().message;
  return why.empty() ? zString(source.name) : why;
}

std::vector<PredefinedField> predefinedFields() {
  // Names and labels lie mixed in one run of strings, offsets 0 to 14. Offset 8 is a name without
  // a label, so from there on names have odd and even offsets by turns; a string put in between
  // shifts those behind it.
  auto text = [](int offset) { return fw::loadString(ids::str::kPredefinedFirstName + offset); };
  return {
      {text(0), text(1), 0, 40, 0, 0},  {text(2), text(3), 0, 40, 0, 0},   {text(4), text(5), 1, 40, 0, 0},
      {text(6), text(7), 2, 40, 0, 1},  {text(8), zString(), 5, 40, 0, 0}, {text(9), text(10), 3, 40, 0, 0},
      {text(11), text(12), 0, 20, 0, 0}, {text(13), text(14), 3, 20, 0, 0},
  };
}

// Fits the longer side to the pane less 10 pixels and derives the other from the aspect. A card of
// 800 x 400 in a pane 210 wide becomes 200 x 100, factor 0.25, zoom 250.
PreviewFit fitCardPreview(int cardWidth, int cardHeight, int paneWidth, int paneHeight) {
  // At least 1, so that a card without width or height cannot lead to a division by zero.
  const double w = std::max(cardWidth, 1);
  const double h = std::max(cardHeight, 1);
  const double aspect = w / h;
  double width = 0, height = 0;
  if (aspect >= 1) {
    width = paneWidth - 10;
    height = width / aspect;
  } else {
    height = paneHeight - 10;
    width = aspect * height;
  }
  double factor = width / w;
  // A small card is not enlarged: 100 x 50 in the same pane would get factor 2, so it keeps its
  // own size and the unzoomed 1000.
  if (factor > 1) {
    width = w;
    height = h;
    factor = 1;
  }
  PreviewFit fit;
  // A pane of less than 10 pixels gives a negative side and a tiny factor truncates to 0; the
  // floor of 1 keeps the display and the zoom valid.
  fit.width = std::max(static_cast<int>(width), 1);
  fit.height = std::max(static_cast<int>(height), 1);
  fit.zoom = std::max(static_cast<int>(factor * ZoomDisplay::kNoZoom), 1);
  return fit;
}

// ---- the preview -----------------------------------------------------------------

// The card at its fitted zoom, drawn with design placeholders.
class TemplateCardPane : public QWidget {
 public:
  explicit TemplateCardPane(QWidget* parent) : QWidget(parent) {}

  // Takes over the card, or empties and hides the pane when there is none. The card is drawn once
  // into an image here, and paintEvent just copies that image. This hides QWidget::show, hence the
  // qualified call near the end.
  void show(std::unique_ptr<Card> card, const QSize& outer) {
    card_ = std::move(card);
    if (!card_) {
      image_ = QImage();
      hide();
      return;
    }
    // The size of the real display depends on the fit, and the fit needs a device to measure on,
    // so a display of one pixel serves for measuring.
    WindowDisplay probe(1, 1);
    const QSize extent = cardExtent(*card_, probe);
    const PreviewFit fit = fitCardPreview(extent.width(), extent.height(), outer.width(), outer.height());
    WindowDisplay display(fit.width, fit.height);
    {
      // The zoom and the lock live in a block of their own, so both have ended before the image is
      // taken from the display.
      ZoomDisplay zoom(zoomDeviceOf(display));
      zoom.setZoom(fit.zoom);
      DisplayLock lock(display);
      BadgeView view;
      view.mode = kDesignView;
      drawBadge(*card_, display, view);
    }
    // The display ends with this function, so the pane keeps a deep copy of the pixels.
    image_ = display.image().copy();
    zoom_ = fit.zoom;
    setGeometry((outer.width() - fit.width) / 2, (outer.height() - fit.height) / 2, fit.width, fit.height);
    QWidget::show();
    update();
  }
  int zoom() const { return zoom_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (!image_.isNull()) p.drawImage(0, 0, image_);
  }

 private:
  std::unique_ptr<Card> card_;
  QImage image_;
  int zoom_ = ZoomDisplay::kNoZoom;
};

// The grey cross-hatched ground behind the card.
class TemplatePreviewPane : public QWidget {
 public:
  explicit TemplatePreviewPane(QWidget* panel) : QWidget(panel), card_(new TemplateCardPane(this)) {
    // The size is taken from the panel once, at construction, and later serves as the outer size
    // that cards are fitted to and centred in.
    setGeometry(0, 0, std::max(panel->width() - 5, 1), std::max(panel->height() - 5, 1));
    card_->hide();
  }
  void showCard(std::unique_ptr<Card> card) { card_->show(std::move(card), size()); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QColor grey(192, 192, 192);
    p.setPen(grey);
    p.setBrush(QBrush(grey, Qt::DiagCrossPattern));
    // drawRect with a pen covers one pixel more than the given width and height, so without the
    // adjustment the right and bottom edges would fall outside.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }

 private:
  TemplateCardPane* card_;
};

// ---- the pages -------------------------------------------------------------------

// The wizard alone decides when a page may be left (its Next count).
class WizardPage : public fw::SheetPage {
 public:
  WizardPage(DatabaseCreationWizard& wizard, int templateId) : SheetPage(templateId), wizard_(wizard) {}
  bool leavePage() override { return true; }
  // Some code sets the Next button directly without touching the count, so on entry its state is
  // taken from the count again.
  void enterPage() override { wizard_.showNextState(); }

 protected:
  DatabaseCreationWizard& wizard_;
};

class WizardWelcomePage : public WizardPage {
 public:
  explicit WizardWelcomePage(DatabaseCreationWizard& wizard) : WizardPage(wizard, ids::dlg::kWizardWelcome) {}
  bool expert() const { return fw::isChecked(const_cast<WizardWelcomePage*>(this), ctl::WizardWelcome::kExpert); }
};

// Asks for the new table's name and lists the names already taken. wizard_.existingTables_ has to
// be filled before this page is built, since the list is copied from it once.
class WizardNamePage : public WizardPage {
 public:
  explicit WizardNamePage(DatabaseCreationWizard& wizard) : WizardPage(wizard, ids::dlg::kWizardName) {
    edit_ = bindText(ctl::WizardName::kName, &name_, "[a-zA-Z0-9](40)");
    auto* list = controlAs<QListWidget>(ctl::WizardName::kExisting);
    if (list) {
      for (const zString& table : wizard_.existingTables_) list->addItem(toQt(table));
      list->setFocusPolicy(Qt::NoFocus);  // the focus stays with the name
    }
    QObject::connect(edit_, &QLineEdit::textChanged, this, [this] { checkName(); });
    // A blank or a sign typed into the name is refused: say so, rather than
    // leave the user to find "StaffBadges" for "Staff Badges".
    QObject::connect(edit_, &QLineEdit::inputRejected, this, [this] {
      if (QWidget* note = control(ctl::WizardName::kNameRefused)) note->show();
    });
  }
  zString name() const { return edit_ ? edit_->entry() : zString(); }
  // Clearing a filled field runs checkName through textChanged, while clearing an empty one sends
  // no signal. onButton therefore closes Next itself before it calls this.
  void clearName() {
    edit_->clear();
    if (QWidget* note = control(ctl::WizardName::kNameRefused)) note->hide();
    edit_->setFocus();
  }

 private:
  // Next opens only for a name that no table of the source has, whatever
  // its case: most servers fold unquoted names, so "staff" would meet
  // "Staff".
  void checkName() {
    const zString typed = name();
    const bool taken = std::any_of(wizard_.existingTables_.begin(), wizard_.existingTables_.end(),
                                   [&typed](const zString& table) { return sameNameNoCase(table, typed); });
    // This runs at each change of the text, so a refusal may count only once. With "Staff" taken,
    // "staff" closes Next and "staffs" opens it again; with a plain disableNext, two refused texts
    // in a row would need two good ones.
    if (typed.empty() || taken)
      wizard_.disableNextOnce();
    else
      wizard_.enableNext();
  }

  fw::FormattedEdit* edit_ = nullptr;
  zString name_;
};

// Edits the user fields as rows of a table. The controls above the table hold one field; storeRow
// writes them into a row and loadRow brings a row back. The table is the sole store of the
// answers: the wizard reads them as text through text().
class WizardFieldsPage : public WizardPage {
 public:
  explicit WizardFieldsPage(DatabaseCreationWizard& wizard, int userFieldLimit)
      : WizardPage(wizard, ids::dlg::kWizardFields), userFieldLimit_(userFieldLimit) {
    using namespace ctl::WizardFields;
    nameEdit_ = bindText(kFieldName, &boundName_, "[a-zA-Z0-9](16)");
    aliasEdit_ = bindText(kAlias, &boundAlias_);
    aliasEdit_->setMaxLength(256);
    lengthEdit_ = bindText(kLength, &boundLength_, "##");
    startEdit_ = bindText(kStart, &boundStart_, "####");
    places_ = controlAs<QComboBox>(kPlaces);
    for (int i = 0; i <= 5; ++i) places_->addItem(QString::number(i));
    places_->setCurrentIndex(0);

    QWidget* panel = control(kTable);
    table_ = new QTableWidget(0, 4, panel);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);
    const int headings[] = {ids::str::kWizardAliasHeading, ids::str::kWizardTypeHeading,
                            ids::str::kWizardValueHeading, ids::str::kWizardDataTypeHeading};
    QStringList labels;
    for (int id : headings) labels << toQt(fw::loadString(id));
    table_->setHorizontalHeaderLabels(labels);
    table_->setColumnWidth(0, 170);
    table_->setColumnWidth(1, 120);
    // The type code is kept as a number in this hidden column, so reading a row back does not
    // depend on the wording shown in the type column.
    table_->setColumnHidden(3, true);
    // Rows of one text line, and the Value column takes what is left.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QObject::connect(table_, &QTableWidget::itemSelectionChanged, this, [this] { selectionChanged(); });

    // Of the two radios that change at a switch, the one going off is ignored, so setType runs
    // once with the new type.
    for (int i = 0; i < 6; ++i)
      if (auto* radio = controlAs<QRadioButton>(kTypeRadios[i]))
        QObject::connect(radio, &QRadioButton::toggled, this, [this, i](bool on) {
          if (on) setType(i);
        });
    if (auto* radio = controlAs<QRadioButton>(kAlphanumeric)) radio->setChecked(true);
    // A radio that was checked already sends no toggled signal, so the type's controls are set
    // here in any case.
    setType(0);
    QObject::connect(nameEdit_, &QLineEdit::textChanged, this, [this] { checkName(); });
    // textEdited comes from the user's typing and not from setText, so putting in the default does
    // not call this again. A length left empty or typed as 0 becomes 40.
    QObject::connect(lengthEdit_, &QLineEdit::textEdited, this, [this] {
      if (lengthEdit_->text().toInt() == 0) lengthEdit_->setText(QString::number(kDefaultLength));
    });
  }

  int rowCount() const { return table_->rowCount(); }
  // Column 0 is the row header, the others are table cells shifted by one. A missing header or
  // cell gives an empty text.
  zString text(int row, int column) const {
    if (column == 0) {
      const QTableWidgetItem* header = table_->verticalHeaderItem(row);
      return header ? fromQt(header->text()) : zString();
    }
    const QTableWidgetItem* item = table_->item(row, column - 1);
    return item ? fromQt(item->text()) : zString();
  }
  void focusName() { nameEdit_->setFocus(); }

  void onButton(int id) override {
    using namespace ctl::WizardFields;
    switch (id) {
      case kAdd:
        // The predefined fields are offered for an empty table; the button opens again when the
        // last row is deleted.
        setEnabled(kAddPredefined, false);
        storeRow(true);
        break;
      case kUpdate:
        if (selected_ > 0) storeRow(false);
        break;
      case kDelete: deleteSelected(); break;
      case kDeleteAll: deleteAll(); break;
      case kAddPredefined: addPredefined(); break;
      default: SheetPage::onButton(id);
    }
  }

  // A click: one row chosen is loaded; a click over several rows keeps the
  // row chosen before.
  void clickRow(int row) {
    if (row < 0 || row >= rowCount()) return;
    // loading_ is false here, so the selection signal reaches selectionChanged, which loads the
    // row as it does for a click of the mouse.
    table_->selectRow(row);
  }

 private:
  void setEnabled(int id, bool on) {
    if (QWidget* w = control(id)) w->setEnabled(on);
  }

  // The controls of the type's value: Length for text, Places for numbers,
  // Start for counters, none for dates and times.
  void setType(int type) {
    using namespace ctl::WizardFields;
    type_ = type;
    for (int id : {kLength, kLengthLabel}) setEnabled(id, type == 0);
    for (int id : {kPlaces, kPlacesLabel}) setEnabled(id, type == 1);
    for (int id : {kStart, kStartLabel}) setEnabled(id, type == 2);
  }

  int lengthValue() const {
    // An empty or zero length counts as 40, so a text field is not stored with length 0.
    const int length = lengthEdit_->text().toInt();
    return length > 0 ? length : kDefaultLength;
  }

  // Decides on Add and Update at each change of the name. A new name may be added or may rename
  // the selected row; a name already in the table may only update its own row.
  void checkName() {
    using namespace ctl::WizardFields;
    const zString typed = fromQt(nameEdit_->text());
    // A name equal to a special column's name or label would give the
    // table two columns of one name, or a label that means another column.
    const bool refused = typed.empty() || isReservedWord(typed) ||
                         wizard_.database_.descriptor().specialColumnIndex(typed, false) >= 0 ||
                         wizard_.database_.descriptor().specialColumnIndex(typed, true) >= 0;
    if (refused) {
      setEnabled(kAdd, false);
      setEnabled(kUpdate, false);
      return;
    }
    if (std::isdigit(static_cast<unsigned char>(typed.front()))) {
      // A name may not begin with a digit. clear() comes back into this method with an empty text,
      // and that inner call closes both buttons.
      nameEdit_->clear();
      return;
    }
    for (int row = 0; row < rowCount(); ++row) {
      if (!sameNameNoCase(text(row, 0), typed)) continue;
      setEnabled(kAdd, false);
      // selected_ counts from 1 and row from 0. With the second row selected, its own name, also
      // in other case, leaves Update open; the name of the first row closes it.
      setEnabled(kUpdate, row + 1 == selected_);
      return;
    }
    // Add stays closed once the table has as many rows as the driver leaves room for beside the
    // special columns.
    setEnabled(kAdd, rowCount() < userFieldLimit_);
    setEnabled(kUpdate, selected_ > 0);
  }

  // This text is shown to the user and also read back by valueOfText, so the label strings need an
  // "=" directly before the number. Without it a stored length of 40 would come back as 0.
  zString valueText() const {
    switch (type_) {
      case 0: return fw::loadString(ids::str::kWizardLengthIs) + std::to_string(lengthValue());
      case 1: return fw::loadString(ids::str::kWizardPlacesIs) + std::to_string(places_->currentIndex());
      case 2:
        return fw::loadString(ids::str::kWizardStartIs) + std::to_string(startEdit_->text().toInt());
      default: return "-";
    }
  }

  // Writes the controls into a new last row or into the selected one. For an update the caller
  // makes sure that a row is selected, because selected_ - 1 would otherwise be -1.
  void storeRow(bool add) {
    using namespace ctl::WizardFields;
    int row = selected_ - 1;
    if (add) {
      row = rowCount();
      table_->insertRow(row);
      // The first row lifts the count taken for an empty table; for later rows the count is 0 and
      // the call does nothing.
      wizard_.enableNext();
      for (int id : {kUpdate, kDelete, kDeleteAll}) setEnabled(id, true);
    }
    const zString cells[] = {fromQt(aliasEdit_->text()), kTypeTexts[type_], valueText(), std::to_string(type_)};
    // The table owns the items and deletes the ones they replace, so an update can set new ones
    // without removing the old.
    table_->setVerticalHeaderItem(row, new QTableWidgetItem(nameEdit_->text()));
    for (int column = 0; column < 4; ++column) table_->setItem(row, column, new QTableWidgetItem(toQt(cells[column])));
    selectRow(row);
    if (rowCount() > 4) table_->scrollToItem(table_->item(row, 0));
    // The name in the field is now in the table, so adding it again would make a duplicate.
    // Changing the name runs checkName, which decides anew.
    setEnabled(kAdd, false);
    nameEdit_->setFocus();
  }

  // Selects a row without loading it. The table sends its signal during the call, and loading_
  // makes selectionChanged ignore it; otherwise the controls would be filled again from the row.
  // selected_ is therefore set by hand.
  void selectRow(int row) {
    loading_ = true;
    table_->selectRow(row);
    loading_ = false;
    selected_ = row + 1;
  }

  void selectionChanged() {
    if (loading_) return;
    const QList<QTableWidgetSelectionRange> ranges = table_->selectedRanges();
    // Exactly one selected row is loaded. Anything else, such as a drag over three rows, goes back
    // to the row chosen before, without reloading the controls.
    if (ranges.size() == 1 && ranges.front().rowCount() == 1) {
      selected_ = ranges.front().topRow() + 1;
      loadRow(selected_ - 1);
    } else if (selected_ > 0 && selected_ <= rowCount()) {
      selectRow(selected_ - 1);
    }
  }

  // Fills the controls from a row. The caller sets selected_ first, because setting the name runs
  // checkName, which compares the row with it.
  void loadRow(int row) {
    using namespace ctl::WizardFields;
    nameEdit_->setText(toQt(text(row, 0)));
    aliasEdit_->setText(toQt(text(row, kColumnAlias)));
    // The defaults go in first and the row's value then replaces the one that fits its type. A
    // user who switches the type thus finds 40, 1 or 0 there and not a number left from another
    // row.
    lengthEdit_->setText(QString::number(kDefaultLength));
    startEdit_->setText(QString::number(kDefaultStart));
    places_->setCurrentIndex(0);
    // The code indexes kTypeRadios below, so it is kept within 0 to 5.
    const int type = std::clamp(std::atoi(text(row, kColumnDataType).c_str()), 0, 5);
    const int value = valueOfText(text(row, kColumnValue));
    if (type == 0) lengthEdit_->setText(QString::number(value));
    if (type == 1) places_->setCurrentIndex(std::clamp(value, 0, 5));
    if (type == 2) startEdit_->setText(QString::number(value));
    if (auto* radio = controlAs<QRadioButton>(kTypeRadios[type])) radio->setChecked(true);
    // Needed beside the radio: when the row has the type already chosen, setChecked changes
    // nothing and sends no signal.
    setType(type);
    setEnabled(kUpdate, true);
    nameEdit_->setFocus();
  }

  void deleteSelected() {
    using namespace ctl::WizardFields;
    if (selected_ < 1 || selected_ > rowCount()) return;
    table_->removeRow(selected_ - 1);
    nameEdit_->clear();
    aliasEdit_->clear();
    // The row below moves up into the gap and is selected next. After the last of three rows is
    // deleted, selected_ goes from 3 to 2; after the sole row is deleted it becomes 0, and the
    // page goes back to its empty state.
    if (rowCount() < selected_) selected_ = rowCount();
    if (selected_ > 0) {
      selectRow(selected_ - 1);
      loadRow(selected_ - 1);
      return;
    }
    setEnabled(kDelete, false);
    setEnabled(kDeleteAll, false);
    setEnabled(kAddPredefined, true);
    wizard_.disableNext();
  }

  // Leaves the same state as deleting the last row: no selection, the predefined fields on offer
  // and Next closed by one count, which the next stored row lifts.
  void deleteAll() {
    using namespace ctl::WizardFields;
    table_->setRowCount(0);
    selected_ = 0;
    nameEdit_->clear();
    aliasEdit_->clear();
    setEnabled(kDelete, false);
    setEnabled(kDeleteAll, false);
    setEnabled(kAddPredefined, true);
    wizard_.disableNext();
  }

  // Each field as if typed and added.
  void addPredefined() {
    using namespace ctl::WizardFields;
    setEnabled(kAddPredefined, false);
    for (const PredefinedField& field : predefinedFields()) {
      // The values go through the controls, so the rows get the same texts as typed ones and
      // valueText and valueOfText apply to them unchanged.
      nameEdit_->setText(toQt(field.name));
      aliasEdit_->setText(toQt(field.alias));
      if (auto* radio = controlAs<QRadioButton>(kTypeRadios[field.dataType])) radio->setChecked(true);
      setType(field.dataType);
      lengthEdit_->setText(QString::number(field.length));
      startEdit_->setText(QString::number(field.start));
      places_->setCurrentIndex(field.places);
      storeRow(true);
    }
  }

  int userFieldLimit_;
  fw::FormattedEdit* nameEdit_ = nullptr;
  fw::FormattedEdit* aliasEdit_ = nullptr;
  fw::FormattedEdit* lengthEdit_ = nullptr;
  fw::FormattedEdit* startEdit_ = nullptr;
  QComboBox* places_ = nullptr;
  QTableWidget* table_ = nullptr;
  zString boundName_, boundAlias_;
  // Shown when the page is: what a new row gets unless the user types other.
  zString boundLength_ = std::to_string(kDefaultLength), boundStart_ = std::to_string(kDefaultStart);
  int type_ = 0;
  int selected_ = 0;  // 1-based; 0 none
  // True just while selectRow changes the selection.
  bool loading_ = false;
};

class WizardTemplatePage : public WizardPage {
 public:
  explicit WizardTemplatePage(DatabaseCreationWizard& wizard) : WizardPage(wizard, ids::dlg::kWizardTemplate) {
    list_ = controlAs<QListWidget>(ctl::WizardTemplate::kTemplates);
    preview_ = new TemplatePreviewPane(control(ctl::WizardTemplate::kPreview));
    // The row is -1 when the list has no current entry, as after clearing, and then there is
    // nothing to show.
    QObject::connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
      if (row >= 0) preview();
    });
  }

  bool empty() const { return list_->count() == 0; }
  void enterPage() override {
    wizard_.showNextState();
    // A template that cannot be used keeps Next closed while it is chosen.
    if (!usable_) wizard_.setNextEnabled(false);
  }

  // Lists the writable .ctm files of a folder and selects the first, which runs preview. The
  // folder is remembered for the next wizard even when it holds no template.
  void listTemplates(const zString& folder) {
    lastTemplateFolder() = folder;
    folder_ = folder;
    list_->clear();
    std::vector<QString> names;
    std::error_code error;
    // The calls with an error code do not throw: a folder that is missing or cannot be read ends
    // the loop, and the list stays empty.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      const fs::path& path = it->path();
      std::string extension = path.extension().string();
      std::transform(extension.begin(), extension.end(), extension.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      if (extension != ".ctm" || !it->is_regular_file(error)) continue;
      const fs::perms perms = it->status(error).permissions();
      if ((perms & fs::perms::owner_write) == fs::perms::none) continue;  // read-only files are skipped
      names.push_back(QString::fromStdString(path.stem().string()));
    }
    // A directory gives its entries in no fixed order. The comparison heeds case, so "Visitor"
    // comes before "staff".
    std::sort(names.begin(), names.end());
    for (const QString& name : names) list_->addItem(name);
    if (names.empty()) {
      // No design to make the database with: Next stays closed here.
      wizard_.templatePath_.clear();
      usable_ = false;
      // Closed directly and not by the count, and just while this page is shown. For a later visit
      // onButton asks empty() and counts then.
      if (wizard_.currentPage() == DatabaseCreationWizard::kTemplate) wizard_.setNextEnabled(false);
      return;
    }
    // Lifts the count taken for an empty list. This has to come before the selection: preview may
    // close Next for an unusable template, and an enableNext after it could open Next again.
    wizard_.enableNext();
    list_->setCurrentRow(0);
  }

  void onButton(int id) override {
    if (id != ctl::WizardTemplate::kBrowse) return SheetPage::onButton(id);
    FolderBrowser browser(this, fw::loadString(ids::str::kWizardFolderTitle), zString("*.ctm"));
    // A cancelled browser gives no folder, and the list stays as it was.
    if (const std::optional<zString> folder = browser.choose(folder_)) listTemplates(*folder);
  }

 private:
  // A template that cannot be read (the reader tells which), or has no
  // area, keeps Next closed while it is chosen: no database is made on a
  // design that cannot be shown.
  void preview() {
    const QListWidgetItem* item = list_->currentItem();
    if (!item) return;
    Filename file;
    file.setFolder(folder_);
    file.setNameExt(fromQt(item->text()) + ".ctm");
    wizard_.templatePath_ = file.fullPath();
    std::unique_ptr<Card> card = openDesignFile(wizard_.templatePath_);
    const StreamSize size = card ? card->size() : StreamSize{};
    if (card && (size.width <= 0 || size.height <= 0)) {
      // Without a card the rest runs as for a file that could not be read: the template is
      // unusable and the pane is hidden.
      card.reset();
      showMessage(ids::str::kErrorReadingFile, fromQt(toQt(wizard_.templatePath_).toUpper()), 0, MessageStyle::kQuestionOk);
    }
    usable_ = card != nullptr;
    if (wizard_.currentPage() == DatabaseCreationWizard::kTemplate) {
      if (usable_)
        wizard_.showNextState();
      else
        wizard_.setNextEnabled(false);
    }
    // The card is given away here, so usable_ has to be taken from it before.
    preview_->showCard(std::move(card));
  }

  QListWidget* list_ = nullptr;
  TemplatePreviewPane* preview_ = nullptr;
  zString folder_;
  // Whether the chosen template can be shown. It is kept apart from the wizard's count, and
  // enterPage applies it on top of that.
  bool usable_ = true;
};

// The last page also names the text file to fill the new table from.
class WizardFinishPage : public WizardPage {
 public:
  explicit WizardFinishPage(DatabaseCreationWizard& wizard) : WizardPage(wizard, ids::dlg::kWizardFinish) {
    prepareImportChoice(*this);
  }

  void onButton(int id) override {
    if (id == ctl::WizardFinish::kImportBrowse)
      browseImportFile(*this, wizard_.databaseFolder_.folder());
    else
      SheetPage::onButton(id);
  }
};

// ---- the wizard ------------------------------------------------------------------

DatabaseCreationWizard::DatabaseCreationWizard(QWidget* parent, dbData& database)
    : fw::Wizard(parent, fw::loadString(ids::str::kWizardCaption)), database_(database) {
  const std::pair<int, int> captions[] = {{fw::kWizardBack, ids::str::kWizardBackCaption},
                                          {fw::kWizardNext, ids::str::kWizardNextCaption},
                                          {fw::kWizardFinish, ids::str::kWizardFinishCaption},
                                          {fw::kSheetCancel, ids::str::kCancelCaption},
                                          {fw::kSheetHelp, ids::str::kHelpCaption}};
  for (const auto& [button, text] : captions) fw::setControlText(this, button, fw::loadString(text));
  setHelpContext(ids::help::kNewBadgeDatabase);
  // Who answers dialogs by script tells this one by its caption.
  Asked asked;
  asked.header = fw::loadString(ids::str::kWizardCaption);
  setAsked(asked);
  // The order matters from here on: the source's file is placed in this folder, the tables are
  // read from the source, and the name page copies their names when it is built.
  databaseFolder_.toDatabaseFolder();
  usable_ = ensureStandardDataSource();
  if (usable_) readExistingTables();
  // The special columns are in the same table, so they are taken off the driver's limit. With a
  // limit of 100, the user gets 100 less kSpecialColumns.
  const int userFieldLimit = std::max<int>(
      static_cast<int>(database_.connection().driverLimit(SQL_MAX_COLUMNS_IN_TABLE)) - dbStruct::kSpecialColumns, 0);
  welcome_ = new WizardWelcomePage(*this);
  name_ = new WizardNamePage(*this);
  fields_ = new WizardFieldsPage(*this, userFieldLimit > 0 ? userFieldLimit : 1);
  template_ = new WizardTemplatePage(*this);
  finish_ = new WizardFinishPage(*this);
  // The order of the pages has to match kWelcome, kName, kFields and kTemplate, which onButton
  // compares with currentPage().
  for (fw::SheetPage* page : {static_cast<fw::SheetPage*>(welcome_), static_cast<fw::SheetPage*>(name_),
                              static_cast<fw::SheetPage*>(fields_), static_cast<fw::SheetPage*>(template_),
                              static_cast<fw::SheetPage*>(finish_)})
    addPage(page);
  const zString folder = lastTemplateFolder().empty() ? databaseFolder_.folder() : lastTemplateFolder();
  template_->listTemplates(folder);
  // Filling the pages may have changed the count or the button; the welcome page starts with Next
  // open.
  clearNextDisables();
}

DatabaseCreationWizard::~DatabaseCreationWizard() = default;

// The standard source is a SQLite3 file in the databases folder. A source of
// that name that exists is used as it is, whatever its driver: that is how
// a site points the wizard at a server.
bool DatabaseCreationWizard::ensureStandardDataSource() {
  std::string name;
  // Compared without regard to case, as ODBC does with source names. A match returns before
  // anything is made or tested.
  for (bool found = dbConnection::firstDataSource(name); found; found = dbConnection::nextDataSource(name))
    if (sameNameNoCase(name, kStandardSource)) return true;
  Filename file = databaseFolder_;
  file.setNameExt(kStandardFile);
  // The source is stored and outlives this run, so its path may not depend on the current working
  // directory.
  const std::string path = fs::absolute(fs::path(file.fullPath())).string();
  std::error_code error;
  // A failure is not reported here; it shows in the trial connection below, when the file cannot
  // be made.
  fs::create_directories(fs::path(path).parent_path(), error);
  if (dbConnection::addDataSource(kStandardSource, kStandardDriver, path) != 1 ||
      !OdbcInstaller::writeKey(kStandardSource, "Description", "Marquellinor Standard Data Source")) {
    showMessage(kErrorHeader,
                fillText(fw::loadString(ids::str::kSourceNotMade), {zString(kStandardSource)}) + " " +
                    OdbcInstaller::lastError(),
                0, MessageStyle::kWarningOk);
    return false;
  }
  // One connection makes the database file, so that a file that cannot be
  // made shows now and not after the user's work.
  if (const zString why = whySourceUnreachable(dataSource()); !why.empty()) {
    showMessage(kErrorHeader, fillText(fw::loadString(ids::str::kSourceNotReached), {zString(kStandardSource), why}),
                0, MessageStyle::kWarningOk);
    // If the source stayed, the next wizard would find it in the loop above and take it for an
    // existing one, without testing it.
    OdbcInstaller::removeDataSource(kStandardSource);
    return false;
  }
  return true;
}

void DatabaseCreationWizard::readExistingTables() {
  std::vector<std::string> names;
  database_.connection().listTables(names, dataSource());
  existingTables_.assign(names.begin(), names.end());
}

// Without a data source no page is shown and the answer is false. True is also the answer for the
// expert road, so the caller asks expertChosen() before it uses the pages' answers.
bool DatabaseCreationWizard::runWizard() {
  if (!usable_) return false;
  run();
  return accepted_;
}

bool DatabaseCreationWizard::expertChosen() const { return welcome_ && welcome_->expert(); }

SQLDataSourceName DatabaseCreationWizard::dataSource() const {
  return SQLDataSourceName(kStandardSource, SQLDataSourceName::kOdbcIni);
}

zString DatabaseCreationWizard::tableName() const { return name_ ? name_->name() : zString(); }

zString DatabaseCreationWizard::driverName() const {
  // An existing source of the standard name may belong to another driver, so the name is read from
  // the source's own entry; the standard driver stands in when there is none.
  const zString driver = OdbcInstaller::readKey(kStandardSource, "Driver");
  return driver.empty() ? zString(kStandardDriver) : driver;
}

int DatabaseCreationWizard::fieldRowCount() const { return fields_->rowCount(); }

zString DatabaseCreationWizard::fieldText(int row, int column) const { return fields_->text(row, column); }

void DatabaseCreationWizard::clickFieldRow(int row) { fields_->clickRow(row); }

// Finds a free descriptor name in the databases folder: for table Staff it is Staff.idc, then
// Staff1.idc, Staff2.idc and so on. A name with a dot is cut at the first one. The file is not
// created here.
zString DatabaseCreationWizard::makeFileName() const {
  zString base = tableName();
  if (const std::size_t dot = base.find('.'); dot != zString::npos) base.resize(dot);
  Filename file = databaseFolder_;
  file.setNameExt(base + ".idc");
  for (int n = 1; fs::exists(fs::path(file.fullPath())); ++n) file.setNameExt(base + std::to_string(n) + ".idc");
  return file.fullPath();
}

void DatabaseCreationWizard::fillDescriptor(BadgeDescriptor& descriptor) const {
  const int n = fieldRowCount();
  // Works on a copy of the descriptor's own structure, so what resize leaves alone is kept;
  // setFields at the end writes the copy back.
  dbStruct fields = descriptor.fields();
  fields.resize(n);
  descriptor.setPhotoExtension(".JPG");
  descriptor.setCompressionType(2);
  descriptor.setDesignName(templatePath_, 0);
  for (int i = 0; i < n; ++i) {
    FieldDefinition& field = fields.fields[static_cast<std::size_t>(i)];
    field = FieldDefinition();
    field.name = fieldText(i, 0);
    field.alias = fieldText(i, kColumnAlias);
    const int type = std::atoi(fieldText(i, kColumnDataType).c_str());
    // Dates, times and timestamps are text fields that differ in kind: code 3 gives kText with
    // kDate, code 5 kText with kTimestamp, while code 0 is kText with kPlain.
    field.type = type == 1 ? FieldDefinition::kNumeric : type == 2 ? FieldDefinition::kCounter : FieldDefinition::kText;
    field.kind = type == 3 ? FieldDefinition::kDate : type == 4 ? FieldDefinition::kTime
               : type == 5 ? FieldDefinition::kTimestamp : FieldDefinition::kPlain;
    // The one number of a row, whose meaning follows the type: length, decimal places or counter
    // start. Dates and times have "-" and give 0; a negative number becomes 0 before the cast to
    // unsigned.
    const int value = valueOfText(fieldText(i, kColumnValue));
    field.length = static_cast<uint32_t>(std::max(value, 0));
    field.counterValue = static_cast<uint32_t>(std::max(value, 0));
    field.counterIncrement = 1;
    field.fixedLength = 0;
    field.fillCharacter = '0';
  }
  descriptor.setFields(fields);
}

// Counts the reasons to keep Next closed; the button changes with the first. After two calls, two
// enableNext are needed to open it.
void DatabaseCreationWizard::disableNext() {
  if (++nextDisables_ == 1) setNextEnabled(false);
}

// For checks that run repeatedly, such as one per keystroke: it adds nothing when Next is already
// closed by the count.
void DatabaseCreationWizard::disableNextOnce() {
  if (nextDisables_ == 0) disableNext();
}

// Without an open disable this does nothing, so callers may call it after each success and the
// count does not fall below 0.
void DatabaseCreationWizard::enableNext() {
  if (nextDisables_ > 0 && --nextDisables_ == 0) setNextEnabled(true);
}

void DatabaseCreationWizard::clearNextDisables() {
  nextDisables_ = 0;
  setNextEnabled(true);
}

void DatabaseCreationWizard::showNextState() { setNextEnabled(nextDisables_ == 0); }

void DatabaseCreationWizard::onButton(int id) {
  switch (id) {
    case fw::kWizardNext: {
      if (!isNextEnabled()) return;
      // Tested before the page, so the expert road ends the wizard straight from the welcome page,
      // with accepted_ set and the other pages unused.
      if (expertChosen()) {
        accepted_ = true;
        endDialog(fw::kSheetOk);
        return;
      }
      const int page = currentPage();
      if (page == kWelcome) {
        // Closed before the name is cleared. The other way round, clearing an old name would count
        // once through checkName and this call a second time, and a single good name would no
        // longer open Next.
        disableNext();
        name_->clearName();
      } else if (page == kName) {
        // Coming back with rows already stored, the page is complete and Next stays open.
        if (fields_->rowCount() == 0) disableNext();
        fields_->focusName();
      } else if (page == kFields) {
        if (template_->empty()) disableNext();
      } else if (page == kTemplate) {
        // The table name is settled by now. The file name is worked out at each pass, so a name
        // changed after going back is taken up here.
        databaseFile_ = Filename(makeFileName());
        fw::setControlText(finish_, ids::ctl::WizardFinish::kFileText,
                           fillText(fw::loadString(ids::str::kWizardFileNotice), {databaseFile_.fullPath()}));
      }
      // Moves on after the count is set, so that the new page's enterPage shows the right state of
      // Next.
      fw::Wizard::onButton(id);
      return;
    }
    case fw::kWizardBack:
      // The page gone back to had been completed before, so Next may be open there. Going forward
      // again sets the counts anew.
      clearNextDisables();
      fw::Wizard::onButton(id);
      return;
    case fw::kWizardFinish:
      if (!isNextEnabled()) return;
      // Read from the page's controls while the dialog is still open.
      import_ = importChoiceOf(*finish_);
      accepted_ = true;
      fw::Wizard::onButton(id);
      // accepted_ is set before the base class ends the dialog; if the dialog stays open after
      // all, the answer is taken back, so that a later cancel does not count as accepted.
      if (!hasEnded()) accepted_ = false;
      return;
    default: fw::Wizard::onButton(id);
  }
}
