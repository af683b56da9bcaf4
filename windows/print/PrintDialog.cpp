/*
 * Runs the badge printing sheet: three tab pages whose controls edit one PrintGeometry and its
 * layout, measured against the page of the chosen printer. Clicks arrive in command and typed text
 * in editChanged. Both change the layout, and computeGeometry then works out what follows from it
 * and refreshes the preview, the position list and the information page. loadControls and
 * storeControls copy between layout and controls. While busy_ is set, signals raised by the code's
 * own writing are ignored; helpers that may run inside one another restore its earlier value
 * instead of clearing it.
 */
#include "windows/print/PrintDialog.h"

#include "database/BadgeDescriptor.h"
#include "database/BadgeTable.h"
#include "design/Card.h"
#include "foundation/Measure.h"
#include "foundation/MessageDialog.h"
#include "foundation/ProgressBox.h"
#include "platform/codepage/Cp1252.h"
#include "platform/framework/CommonDialogs.h"
#include "platform/framework/Printers.h"
#include "platform/framework/Resources.h"
#include "platform/help/HelpLink.h"
#include "print/LayoutFile.h"
#include "windows/print/LayoutFileDialogs.h"
#include "windows/print/PagePreview.h"
#include "resources/Ids.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

using ids::str::kContinueAnyway, ids::str::kSizesVary, ids::str::kCountingDesigns;
// The controls of the General and Layout pages have names of their own; the
// sheet's commands come from both.
using namespace ids::ctl::PrintGeneralPage;
using namespace ids::ctl::PrintLayoutPage;
namespace information = ids::ctl::PageInformationPage;
// The sides modes are stored as control ids, 320 to 323. Only the first lets the user choose a
// number of copies.
constexpr int kFirstSidesMode = 320, kLastSidesMode = 323;

// Builds the sheet in code and registers it under its id. The static initialiser does this once,
// on the first call.
const fw::res::DialogTemplate& sheetTemplate() {
  static const fw::res::DialogTemplate made = [] {
    fw::res::DialogTemplate t;
    t.id = PrintDialog::kSheetTemplate;
    t.caption = cp1252::toUtf8(fw::loadString(ids::str::kBadgePrintingCaption));
    t.width = 280;
    t.height = 246;
    fw::res::ControlTemplate tabs;
    tabs.id = PrintDialog::kTabs;
    tabs.kind = "tabs";
    tabs.x = 4;
    tabs.y = 4;
    tabs.width = 272;
    tabs.height = 220;
    t.controls.push_back(tabs);
    int x = 4;
    // Buttons are 50 wide with a gap of 6, so they start at 4, 60, 116 and 172.
    for (auto [id, stringId] : {std::pair{PrintDialog::kClose, ids::str::kCloseCaption},
                                std::pair{PrintDialog::kCancel, ids::str::kCancelCaption},
                                std::pair{PrintDialog::kPrint, ids::str::kPrintCaption},
                                std::pair{PrintDialog::kHelp, ids::str::kHelpCaption}}) {
      fw::res::ControlTemplate c;
      c.id = id;
      c.kind = id == PrintDialog::kPrint ? "defbutton" : "button";
      c.caption = cp1252::toUtf8(fw::loadString(stringId));
      c.x = x;
      c.y = 228;
      c.width = 50;
      c.height = 14;
      t.controls.push_back(c);
      x += 56;
    }
    fw::addDialogTemplate(t);
    return t;
  }();
  return made;
}

// A page of the sheet: its buttons, check boxes and radio buttons are the
// sheet's commands.
class PrintPage : public fw::Dialog {
 public:
  PrintPage(QWidget* parent, int templateId, PrintDialog& sheet) : fw::Dialog(parent, templateId), sheet_(sheet) {
    // A dialog is a window of its own by default; this flag makes it a plain child that a tab can
    // hold.
    setWindowFlags(Qt::Widget);
    for (auto* button : findChildren<QAbstractButton*>()) {
      if (qobject_cast<QPushButton*>(button)) continue;  // the dialog routes those to onButton
      // Object names carry the control ids as digits, so a click reaches the sheet under the id of
      // its control.
      const int id = button->objectName().toInt();
      connect(button, &QAbstractButton::clicked, this, [this, id] { sheet_.command(id); });
    }
  }
  void onButton(int id) override { sheet_.command(id); }

 private:
  PrintDialog& sheet_;
};

// 75 pixels at 300 dpi are 250 thousandths of an inch. A resolution of 0 gives 0 instead of a
// division by it.
int32_t toThousandths(int32_t pixels, int32_t dpi) { return dpi > 0 ? mulDiv(pixels, 1000, dpi) : 0; }

zString decimal(int64_t n) { return std::to_string(n); }

// Shows a value in an edit without moving the focus or counting as typing.
void showText(fw::Dialog* page, int id, const zString& text) {
  auto* edit = page->controlAs<QLineEdit>(id);
  const QString shown = QString::fromStdString(cp1252::toUtf8(text));
  if (edit && edit->text() != shown) edit->setText(shown);  // the same text keeps the cursor where it is
}

}  // namespace

// The comma expression in the base initialiser registers the sheet template before the base class
// is given its id. In the body the order counts too: the pages and edits must exist before the
// geometry is shown in them, and a printer must be chosen before there is a page to measure.
PrintDialog::PrintDialog(QWidget* parent, const BadgeDescriptor& descriptor, BadgeTable& table, StreamSize designSize,
                         PrintDialogOptions options)
    : fw::Dialog(parent, (sheetTemplate(), kSheetTemplate)),
      descriptor_(descriptor),
      table_(table),
      options_(std::move(options)) {
  busy_ = true;
  geometry_.currentWidth = designSize.width;
  geometry_.currentHeight = designSize.height;
  // With one design chosen for the whole run, no other design's size has to be considered later.
  fixedDesign_ = descriptor_.selectedDesign() != -1;

  if (auto* tabs = controlAs<QTabWidget>(kTabs)) {
    general_ = new PrintPage(tabs, ids::dlg::kPrintGeneralPage, *this);
    layoutPage_ = new PrintPage(tabs, ids::dlg::kPrintLayoutPage, *this);
    information_ = new PrintPage(tabs, ids::dlg::kPageInformationPage, *this);
    for (fw::Dialog* page : {general_, layoutPage_, information_}) tabs->addTab(page, page->windowTitle());
  }
  // The order here is the order in margins_. editChanged finds an edit by its id less kLeftMargin,
  // so the four ids must follow one another in this same order.
  const std::pair<int, float*> measured[] = {{kLeftMargin, &geometry_.layout.leftMargin},
                                             {kTopMargin, &geometry_.layout.topMargin},
                                             {kHorizontalGap, &geometry_.layout.horizontalGap},
                                             {kVerticalGap, &geometry_.layout.verticalGap}};
  for (int i = 0; i < 4; ++i) {
    const bool margin = i < 2;
    auto edit = std::make_unique<MeasureEdit>(layoutPage_, measured[i].first, measured[i].second,
                                              margin ? "####.###" : "###.###", margin ? "####.##" : "###.##");
    // The plain pointer is taken before the move below hands the edit over to the page; the sheet
    // uses the edit but does not own it.
    margins_[i] = edit.get();
    layoutPage_->replaceEdit(measured[i].first, std::move(edit));
  }
  // Connected after replaceEdit, so the signals come from the new measure edits. Qt raises
  // textEdited for typing only, not for setText.
  for (int id : {kLeftMargin, kTopMargin, kHorizontalGap, kVerticalGap, kRows, kColumns, kCopies, kHeaderText,
                 kFooterText}) {
    fw::Dialog* page = (id == kCopies || id == kHeaderText || id == kFooterText) ? general_ : layoutPage_;
    if (auto* edit = page->controlAs<QLineEdit>(id))
      connect(edit, &QLineEdit::textEdited, this, [this, id] { editChanged(id); });
  }
  if (auto* list = layoutPage_->controlAs<QComboBox>(kFirstPosition))
    connect(list, &QComboBox::currentIndexChanged, this, [this](int index) {
      // Clearing the list reports index -1, which is no choice. Index 0 is position 1.
      if (busy_ || index < 0) return;
      geometry_.layout.firstPosition = index + 1;
      computeGeometry(false);
    });
  if (QWidget* panel = layoutPage_->control(kPreviewPanel)) preview_ = new PagePreviewPane(panel, *this);

  // The printer: the layout's by name, else the default one; the PDF file
  // printer is always there, so this never waits for a set-up.
  usePrinter(fw::defaultPrinterName());
  if (!printer_) {
    busy_ = false;
    return;
  }
  geometry_.layout.orientation = printer_->settings().orientation;

  // Gives the layout a geometry computed from scratch before the stored default is read over it.
  computeGeometry(true);
  const layoutfile::Read defaultRead =
      layoutfile::loadDefault(descriptor_, fixedDesign_, geometry_.layout, geometry_.layout.orientation);
  if (defaultRead == layoutfile::Read::kLoaded) {
    afterLayoutLoaded();
  } else {
    // A default file that does not exist passes in silence, while one that cannot be opened or is
    // invalid is reported; in both cases the default arrangement is worked out from the page.
    layoutdialogs::tellWhyNotLoaded(defaultRead);
    applyDefaultLayout();
  }
  computeGeometry(geometry_.notYetInitialised);
  loadControls();
  if (QWidget* first = layoutPage_->control(kLeftMargin)) first->setFocus();
  busy_ = false;
}

PrintDialog::~PrintDialog() = default;

fw::Dialog* PrintDialog::page(int index) const {
  return index == 0 ? general_ : index == 1 ? layoutPage_ : information_;
}

// Makes a new printer display with the layout's orientation and copies. If the named printer gives
// no valid display, the PDF printer takes its place. printer_ is replaced only at the end, so the
// old display stays usable until the new one is ready.
void PrintDialog::usePrinter(const std::string& name) {
  PrinterSettings settings = options_.pdfPrinter;
  settings.name = name;
  settings.orientation = geometry_.layout.orientation;
  settings.copies = static_cast<int>(std::max<uint32_t>(1, geometry_.layout.copies));
  // The settings start as a copy of the PDF printer's; its page size and resolution are cleared so
  // that they are not imposed on another printer.
  if (name != kPdfPrinterName) {
    settings.pageWidthInches = settings.pageHeightInches = 0;
    settings.dpi = 0;
  }
  auto display = std::make_unique<PrinterDisplay>(settings);
  if (!display->isValid()) {
    settings = options_.pdfPrinter;
    settings.name = kPdfPrinterName;
    settings.orientation = geometry_.layout.orientation;
    display = std::make_unique<PrinterDisplay>(settings);
  }
  printer_ = std::move(display);
}

// Converts the printer's pixels to thousandths of an inch, each direction with its own resolution,
// since the two can differ. An offset of 50 pixels at 200 dpi becomes 250.
PrinterPage PrintDialog::printerPage() const {
  PrinterPage page;
  const int32_t dpiX = printer_->pixelsPerInchX(), dpiY = printer_->pixelsPerInchY();
  const DisplayPoint offset = printer_->printingOffset();
  const DisplaySize physical = printer_->physicalPageSize();
  const DisplaySize printable = printer_->extent();
  page.offsetX = toThousandths(offset.x, dpiX);
  page.offsetY = toThousandths(offset.y, dpiY);
  page.physicalWidth = toThousandths(physical.cx, dpiX);
  page.physicalHeight = toThousandths(physical.cy, dpiY);
  page.printableWidth = toThousandths(printable.cx, dpiX);
  page.printableHeight = toThousandths(printable.cy, dpiY);
  return page;
}

// Measures one line of header and footer with the font as this printer renders it. Callers run
// this before the geometry calculation, which would otherwise use the heights of an earlier text,
// font or printer. An empty text has height 0 and so claims no line.
void PrintDialog::measureHeaderFooter() {
  auto lineHeight = [this](const myFontSpec& spec) {
    LogFont lf = spec;
    lf.height = spec.heightForDisplay(printer_->pixelsPerInchY());
    auto font = printer_->createFont(lf);
    const DisplayFont* previous = printer_->selectFont(font.get());
    const int32_t height = printer_->textMetrics().height;
    // Puts the earlier font back before the measured one is destroyed at the end of the lambda.
    printer_->selectFont(previous);
    return toThousandths(height, printer_->pixelsPerInchY());
  };
  geometry_.headerLineHeight = geometry_.layout.headerText.empty() ? 0 : lineHeight(geometry_.layout.headerFont);
  geometry_.footerLineHeight = geometry_.layout.footerText.empty() ? 0 : lineHeight(geometry_.layout.footerFont);
}

// Brings everything shown in line with the layout and the printer page. Callers that changed a
// margin other than by typing must also call loadControls, because without a reset the margin
// edits are not rewritten.
void PrintDialog::computeGeometry(bool reset, bool noRepaint) {
  const bool wasBusy = busy_;
  busy_ = true;
  measureHeaderFooter();
  geometry_.compute(printerPage(), reset);
  // Only a reset rewrites the margin edits; otherwise a margin the user is still typing would be
  // reformatted under the cursor.
  if (reset) {
    margins_[0]->showValue();
    margins_[1]->showValue();
  }
  showText(layoutPage_, kRows, decimal(geometry_.layout.rows));
  showText(layoutPage_, kColumns, decimal(geometry_.layout.columns));
  refreshFirstPositionList();
  // Records the printer really in use, which is not the one the layout asked for when that one was
  // not installed.
  geometry_.layout.printerName = printer_->deviceName();
  if (QWidget* name = general_->control(kPrinterName)) name->setProperty("text", QString::fromStdString(geometry_.layout.printerName));
  if (!noRepaint && preview_) preview_->update();
  refreshPageInformation();
  // Acceptance holds for the geometry at the moment Print was pressed, so a recalculation
  // withdraws it.
  accepted_ = false;
  busy_ = wasBusy;
}

void PrintDialog::refreshFirstPositionList() {
  auto* list = layoutPage_->controlAs<QComboBox>(kFirstPosition);
  if (!list) return;
  // Multiplied in 64 bits, because typed numbers such as 100000 by 100000 would overflow 32 bits.
  // The list ends at 9999 entries.
  const int64_t cells = std::min<int64_t>(int64_t{geometry_.layout.rows} * geometry_.layout.columns, 9999);
  const bool wasBusy = busy_;
  busy_ = true;
  list->clear();
  for (int64_t n = 1; n <= cells; ++n) list->addItem(QString::number(n));
  // Positions count from 1 and list entries from 0, so position 5 selects entry 4.
  list->setCurrentIndex(geometry_.layout.firstPosition - 1);
  busy_ = wasBusy;
}

void PrintDialog::refreshPageInformation() {
  const PrintGeometry& g = geometry_;
  const std::pair<int, double> lengths[] = {
      {information::kMinimumLeftMargin, g.offsetX},  {information::kMinimumTopMargin, g.offsetY},
      {information::kUsableWidth, g.printableWidth}, {information::kUsableHeight, g.printableHeight},
      {information::kActualWidth, g.physicalWidth},  {information::kActualHeight, g.physicalHeight},
      {information::kBadgeWidth, g.badgeWidth},      {information::kBadgeHeight, g.badgeHeight}};
  for (auto [id, inches] : lengths) MeasureLabel(information_, id, inches, 3, 2);
  char text[16];
  const std::pair<int, int32_t> counts[] = {
      {information::kMinimumRows, g.minRows},
      {information::kMaximumRows, g.maxRows},
      {information::kMinimumColumns, g.minColumns},
      {information::kMaximumColumns, g.maxColumns}};
  for (auto [id, n] : counts) {
    // Pads to two places, so 4 is shown with a space before it. The buffer holds the longest
    // 32-bit number, 11 characters with its sign.
    std::snprintf(text, sizeof text, "%2d", n);
    if (QWidget* label = information_->control(id)) label->setProperty("text", QString::fromLatin1(text));
  }
}

void PrintDialog::loadControls() {
  const bool wasBusy = busy_;
  busy_ = true;
  const PrintLayout& l = geometry_.layout;
  for (MeasureEdit* edit : margins_) edit->showValue();
  showText(layoutPage_, kRows, decimal(l.rows));
  showText(layoutPage_, kColumns, decimal(l.columns));
  fw::setChecked(layoutPage_, kCropMarks, l.cropMarks != 0);
  fw::setChecked(layoutPage_, kPageOneOnly, l.firstPositionOnPageOneOnly != 0);
  // The back arrangement is stored as the id of its radio button, so comparing ids finds the
  // button to check. The magnetic mode below works the same way.
  for (int id : {kFrontsOnly, kBacksOnly, kAlternate}) fw::setChecked(layoutPage_, id, l.backArrangement == id);
  fw::setChecked(layoutPage_, kMirrorBacks, l.mirrorBacks != 0);
  if (QWidget* mirror = layoutPage_->control(kMirrorBacks)) mirror->setEnabled(l.backArrangement != kFrontsOnly);
  for (int id = kNoEncoding; id <= kEncodeOnly; ++id) fw::setChecked(general_, id, l.magneticMode == id);
  showText(general_, kCopies, decimal(l.copies));
  if (QWidget* copies = general_->control(kCopies)) copies->setEnabled(l.sidesMode == kFirstSidesMode);
  showText(general_, kHeaderText, l.headerText);
  showText(general_, kFooterText, l.footerText);
  // The orientation shows as a button held down, not as a check mark. The value 2 presses
  // landscape and any other value portrait.
  fw::setChecked(general_, kPortrait, false);
  if (auto* portrait = general_->controlAs<QAbstractButton>(kPortrait)) portrait->setDown(l.orientation != 2);
  if (auto* landscape = general_->controlAs<QAbstractButton>(kLandscape)) landscape->setDown(l.orientation == 2);
  refreshSelection();
  refreshFirstPositionList();
  busy_ = wasBusy;
}

// Reads edits, check boxes and the encoding choice back into the layout. Orientation, selection,
// back arrangement, sides mode and first position are not read here, since their handlers store
// them as soon as they change.
void PrintDialog::storeControls() {
  PrintLayout& l = geometry_.layout;
  for (MeasureEdit* edit : margins_) edit->storeValue();
  l.rows = std::atoi(fw::controlText(layoutPage_, kRows).c_str());
  l.columns = std::atoi(fw::controlText(layoutPage_, kColumns).c_str());
  l.cropMarks = fw::isChecked(layoutPage_, kCropMarks) ? 1 : 0;
  l.firstPositionOnPageOneOnly = fw::isChecked(layoutPage_, kPageOneOnly) ? 1 : 0;
  l.mirrorBacks = fw::isChecked(layoutPage_, kMirrorBacks) ? 1 : 0;
  for (int id = kNoEncoding; id <= kEncodeOnly; ++id)
    if (fw::isChecked(general_, id)) l.magneticMode = id;
  l.headerText = fw::controlText(general_, kHeaderText);
  l.footerText = fw::controlText(general_, kFooterText);
  // Text that is not a number reads as 0 and counts as one copy, as does a negative number.
  const long copies = std::atol(fw::controlText(general_, kCopies).c_str());
  l.copies = copies < 1 ? 1u : static_cast<uint32_t>(copies);
  printer_->setCopies(static_cast<int>(l.copies));
}

void PrintDialog::refreshSelection() {
  fw::setChecked(general_, kCurrent, geometry_.layout.selection == PrintLayout::kCurrentBadge);
  fw::setChecked(general_, kAllSelected, geometry_.layout.selection == PrintLayout::kAllSelected);
}

void PrintDialog::editChanged(int id) {
  if (busy_) return;
  fw::Dialog* page = (id == kCopies || id == kHeaderText || id == kFooterText) ? general_ : layoutPage_;
  const zString text = fw::controlText(page, id);
  PrintLayout& l = geometry_.layout;
  switch (id) {
    case kCopies:
      // A lone 0 turns into 1 at once, in the field as well as in the layout.
      if (text == "0") {
        busy_ = true;
        showText(general_, kCopies, "1");
        busy_ = false;
      }
      // Read from the control again, because the text may just have been replaced. An empty field
      // counts as one copy. Copies do not change the page, so no geometry is computed.
      l.copies = std::max(1l, std::atol(fw::controlText(general_, kCopies).c_str()));
      printer_->setCopies(static_cast<int>(l.copies));
      return;
    case kHeaderText:
      l.headerText = text;
      break;
    case kFooterText:
      l.footerText = text;
      break;
    // A typed number is marked as the user's own; once rows are marked, keepHeaderFooterClear no
    // longer rearranges the page.
    case kRows:
    case kColumns:
      // An empty field is a number being typed over.
      if (text.empty()) return;
      (id == kRows ? geometry_.rowsSetByUser : geometry_.columnsSetByUser) = true;
      (id == kRows ? l.rows : l.columns) = std::atoi(text.c_str());
      break;
    default:
      margins_[id - kLeftMargin]->storeValue();
      break;
  }
  // Must come before the overlap test: the first letter of a header changes its line height from 0
  // to a real one, and the test needs that height.
  computeGeometry(false);
  if (id == kHeaderText || id == kFooterText) keepHeaderFooterClear();
}

// Makes room for the header and footer only when they overlap badges and the user has not set the
// rows. loadControls is needed as well as computeGeometry, since the latter alone would leave the
// old margins in the edits.
void PrintDialog::keepHeaderFooterClear() {
  if (geometry_.rowsSetByUser || !geometry_.headerOrFooterOverlapsBadges()) return;
  busy_ = true;
  geometry_.makeRoomForHeaderFooter(printerPage());
  busy_ = false;
  loadControls();
  computeGeometry(false);
}

// Adapts the layout after a change of printer or orientation. The caller reads the old page before
// making the change; if the new page is equal to it, the layout stays untouched, so choosing the
// same printer again keeps the margins. Showing the result is left to the caller.
void PrintDialog::fitToNewPage(const PrinterPage& before) {
  const PrinterPage now = printerPage();
  if (now == before) return;
  const bool wasBusy = busy_;
  busy_ = true;
  measureHeaderFooter();
  geometry_.fitToPage(now);
  busy_ = wasBusy;
}

// The geometry makes the checks and calls back for the messages: a question lets the user continue
// with yes, an error offers just OK.
bool PrintDialog::validate() {
  auto question = [](int textId) {
    return showMessage(textId, fw::loadString(kContinueAnyway), ids::help::kCheckingPrintSettings, MessageStyle::kQuestionYesNo) ==
           IDYES;
  };
  auto error = [](int textId) { showMessage(textId, {}, ids::help::kCheckingPrintSettings, MessageStyle::kQuestionOk); };
  return geometry_.validate(question, error);
}

void PrintDialog::onButton(int id) { command(id); }

void PrintDialog::command(int id) {
  if (busy_) return;
  PrintLayout& l = geometry_.layout;
  switch (id) {
    case kClose:
    case kPrint:
      // Stored first, so that the checks and the saved default see what the controls show. A
      // failed check returns with the sheet still open and no default written.
      storeControls();
      if (!validate()) return;
      layoutfile::saveDefault(descriptor_, fixedDesign_, l);
      accepted_ = id == kPrint;
      endDialog(id);
      return;
    case kCancel:
      endDialog(kCancel);
      return;
    case kHelp:
      HelpLink{ids::help::kPrintingBadges};
      return;
    case information::kHelp:
      HelpLink{ids::help::kPageInformation};
      return;
    case kPrinterSetup: {
      std::string name = printer_->deviceName();
      if (!fw::printerSetup(this, name)) return;
      // Read before usePrinter replaces the display, because the old page cannot be asked for
      // afterwards.
      const PrinterPage before = printerPage();
      usePrinter(name);
      fitToNewPage(before);
      computeGeometry(false);
      loadControls();
      return;
    }
    case kCurrent:
    case kAllSelected:
      chooseSelection(id);
      return;
    case kPortrait:
    case kLandscape: {
      const PrinterPage before = printerPage();
      l.orientation = id == kPortrait ? PrintLayout::kPortrait : PrintLayout::kLandscape;
      printer_->setOrientation(l.orientation);
      fitToNewPage(before);
      loadControls();
      computeGeometry(false);
      return;
    }
    case kCropMarks:
    case kPageOneOnly:
      // These settings move no cell, so storing them and repainting is enough.
      storeControls();
      if (preview_) preview_->update();
      return;
    case kLoadLayout:
      loadLayout(std::nullopt);
      return;
    case kSaveLayout:
      saveLayout(std::nullopt);
      return;
    case kCentreHorizontally:
    case kCentreVertically:
      centre(id == kCentreHorizontally);
      return;
    case kDefaultLayout:
      applyDefaultLayout();
      loadControls();
      computeGeometry(false);
      return;
    case kFrontsOnly:
    case kBacksOnly:
    case kAlternate:
      setBackArrangement(id);
      return;
    case kMirrorBacks:
      l.mirrorBacks = fw::isChecked(layoutPage_, kMirrorBacks) ? 1 : 0;
      if (preview_) preview_->update();
      return;
    case kHeaderFont:
    case kFooterFont: {
      myFontSpec& spec = id == kHeaderFont ? l.headerFont : l.footerFont;
      zString face = spec.faceName;
      int size = spec.pointSize;
      // The chooser knows bold or not: a weight of 700 or more counts as bold, and the answer is
      // stored as 700 or 400.
      bool bold = spec.weight >= 700, italic = spec.italic != 0;
      if (!fw::chooseFont(this, face, size, bold, italic)) return;
      spec = myFontSpec(face.c_str(), 0, size, nullptr, bold ? 700 : 400, italic);
      uint32_t rgb = 0;
      RgbColor& colour = id == kHeaderFont ? l.headerColour : l.footerColour;
      // Packed with red in the highest of three bytes: 255, 160, 0 becomes 0xFFA000. Cancelling
      // the colour keeps the old colour but not the old font, which has been replaced by then.
      rgb = (uint32_t{colour.red} << 16) | (uint32_t{colour.green} << 8) | colour.blue;
      if (fw::chooseColour(this, rgb))
        colour = RgbColor{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
      computeGeometry(false);
      keepHeaderFooterClear();
      return;
    }
    case kNoEncoding:
    case kEncodeAndPrint:
    case kEncodeOnly:
      l.magneticMode = id;
      return;
    default:
      // The sides modes have no case labels and are recognised by their range of ids.
      if (id >= kFirstSidesMode && id <= kLastSidesMode) setSidesMode(id);
      return;
  }
}

void PrintDialog::setBackArrangement(int id) {
  geometry_.layout.backArrangement = id;
  // Mirroring has no effect without backs, so its box is disabled then; the stored setting is
  // kept.
  if (QWidget* mirror = layoutPage_->control(kMirrorBacks)) mirror->setEnabled(id != kFrontsOnly);
  if (preview_) preview_->update();
}

void PrintDialog::setSidesMode(int id) {
  PrintLayout& l = geometry_.layout;
  l.sidesMode = id;
  QWidget* copies = general_->control(kCopies);
  if (copies) copies->setEnabled(id == kFirstSidesMode);
  if (id != kFirstSidesMode) {
    showText(general_, kCopies, "1");
    // Set directly, because writing the text into the edit does not raise the signal that typing
    // does.
    l.copies = 1;
    l.magneticMode = kNoEncoding;
  }
}

void PrintDialog::chooseSelection(int id) {
  PrintLayout& l = geometry_.layout;
  if (id == kCurrent) {
    l.selection = PrintLayout::kCurrentBadge;
    if (QWidget* warning = general_->control(kSizesWarning)) warning->setProperty("text", QString());
  } else {
    l.selection = PrintLayout::kAllSelected;
    // True means that the measuring was stopped before its end. The largest size is then unknown,
    // so the choice falls back to the current badge.
    if (checkBadgeSizes()) l.selection = PrintLayout::kCurrentBadge;
  }
  refreshSelection();
  computeGeometry(false);
}

// Finds the largest badge among the designs that the selected records use, for printing them all
// in cells of one size. The result is kept, so the records are counted once for the life of the
// sheet unless the user stops the count. Answers true only when it was stopped.
bool PrintDialog::checkBadgeSizes() {
  if (sizesMeasured_) return false;
  sizesMeasured_ = true;
  geometry_.largestWidth = geometry_.currentWidth;
  geometry_.largestHeight = geometry_.currentHeight;
  designsExamined_ = 0;
  sizesVary_ = false;
  std::vector<int32_t> named;
  for (uint32_t i = 0; i < descriptor_.designNames().count(); ++i)
    if (!descriptor_.designNames().at(i).empty()) named.push_back(static_cast<int32_t>(i));
  // With a fixed design, or at most one that has a name, the current size set above is already the
  // largest.
  if (fixedDesign_ || named.size() <= 1) return false;

  const std::string where = table_.lastWhere();
  const std::string templateColumn =
      descriptor_.location().separateSpecialColumns
          ? dbConnection::quoteIdentifier("sub") + "." + dbConnection::quoteIdentifier("QM_template")
          : dbConnection::quoteIdentifier(descriptor_.specialColumns()[2].name);
  std::size_t next = 0;
  ProgressBox::StepFunction step = [&](QWidget*) {
    if (next >= named.size()) return 0;
    const int32_t design = named[next++];
    // The parentheses keep an OR in the filter from reaching past it: a = 1 OR b = 2 becomes ( a =
    // 1 OR b = 2 ) AND the design condition.
    std::string condition = where.empty() ? std::string() : "( " + where + ") AND ";
    condition += templateColumn + " = " + std::to_string(design);
    const int64_t count = table_.countRecordsWhere(condition);
    ++designsExamined_;
    if (count > 0)
      if (const Card* card = descriptor_.designByIndex(design)) {
        const StreamSize size = card->size();
        // A smaller size counts as varying too. Width and height grow separately: 300 by 200 and
        // 350 by 100 give 350 by 200, which holds either badge.
        if (size.width != geometry_.largestWidth || size.height != geometry_.largestHeight) sizesVary_ = true;
        geometry_.largestWidth = std::max(geometry_.largestWidth, size.width);
        geometry_.largestHeight = std::max(geometry_.largestHeight, size.height);
      }
    // Each step counts one design and answers 1 while more remain, which lets the box show
    // progress and be stopped between two queries.
    return next < named.size() ? 1 : 0;
  };
  const std::string header = fw::loadString(kCountingDesigns);
  ProgressBox box(this, std::move(step), static_cast<int32_t>(named.size()), header.c_str(), "");
  QWidget* warning = general_->control(kSizesWarning);
  // Fewer designs examined than named means that the count was stopped. The partial sizes are
  // dropped and the mark is cleared, so the next choice of all selected badges measures again.
  if (designsExamined_ < static_cast<int32_t>(named.size())) {
    geometry_.largestWidth = geometry_.largestHeight = 0;
    sizesMeasured_ = false;
    if (warning) warning->setProperty("text", QString());
    return true;
  }
  if (warning && sizesVary_) warning->setProperty("text", QString::fromStdString(cp1252::toUtf8(fw::loadString(kSizesVary))));
  return false;
}

// Takes over what is in the controls first, so that centring starts from the margins, rows and
// columns the user sees. The new margins reach the edits through loadControls.
void PrintDialog::centre(bool horizontally) {
  busy_ = true;
  storeControls();
  measureHeaderFooter();
  if (horizontally)
    geometry_.centreHorizontally(printerPage());
  else
    geometry_.centreVertically(printerPage());
  busy_ = false;
  loadControls();
  computeGeometry(false);
}

// Changes the geometry alone; callers show the result in the controls themselves.
void PrintDialog::applyDefaultLayout() {
  const bool wasBusy = busy_;
  busy_ = true;
  measureHeaderFooter();
  geometry_.applyDefaultLayout(printerPage());
  busy_ = wasBusy;
}

// Makes the sheet follow a layout just read: its printer if that is installed, otherwise the
// default one, then its orientation and copies. The controls are loaded before the geometry is
// computed, and busy_ keeps that from counting as typing.
void PrintDialog::afterLayoutLoaded() {
  const bool wasBusy = busy_;
  busy_ = true;
  PrintLayout& l = geometry_.layout;
  const std::string wanted = l.printerName;
  usePrinter(fw::printerInstalled(wanted) ? wanted : fw::defaultPrinterName());
  if (printer_->settings().orientation != l.orientation) printer_->setOrientation(l.orientation);
  printer_->setCopies(static_cast<int>(std::max<uint32_t>(1, l.copies)));
  loadControls();
  // Loaded rows and columns count as set by the user, so a header or footer typed later does not
  // rearrange the layout.
  geometry_.rowsSetByUser = geometry_.columnsSetByUser = true;
  computeGeometry(false);
  refreshSelection();
  busy_ = wasBusy;
}

bool PrintDialog::loadLayout(const std::optional<std::string>& path) {
  // The orientation is passed by value, so the load still has the current one while it writes into
  // the same layout. On any result but kLoaded the controls and the printer stay as they are.
  const auto result = layoutdialogs::load(this, path, geometry_.layout, geometry_.layout.orientation);
  if (result != layoutfile::Read::kLoaded) return false;
  afterLayoutLoaded();
  return true;
}

bool PrintDialog::saveLayout(const std::optional<std::string>& path) {
  storeControls();
  accepted_ = false;
  // Asked at the moment of saving. Without such a function the user does not count as a supervisor
  // and cannot replace an existing file picked in the chooser.
  const bool supervisor = options_.supervisor ? options_.supervisor() : false;
  return layoutdialogs::save(this, path, geometry_.layout, supervisor);
}
