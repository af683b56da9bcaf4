/*
 * Runs the modal edit of one rectangle or of a side's background on working copies in values_,
 * which bound controls and option pages read and write. buildPage creates the page for the current
 * kind, storePage carries its entries back, and a change of kind does both in turn around
 * removePage. The page passes its button presses to the main dialog, so onButton serves both. OK
 * goes through storeOnOk, which checks, asks and may refuse; storeInto is the step that writes to
 * the rectangle, so leaving earlier keeps it as it was.
 */
#include "windows/editor/RectParamsDialog.h"

#include "windows/view/DescriptorMessages.h"
#include "database/BadgeDescriptor.h"
#include "database/PhotoStore.h"
#include "foundation/Measure.h"
#include "foundation/MessageDialog.h"
#include "foundation/ResourceString.h"
#include "foundation/TextFill.h"
#include "photo/PhotoCodec.h"
#include "windows/capture/BitmapFileCaptureDialog.h"
#include "platform/framework/CommonDialogs.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Resources.h"
#include "platform/help/HelpLink.h"
#include "platform/win/FileSystem.h"
#include "resources/Ids.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>

#include <algorithm>
#include <cctype>
#include <cstdio>

using namespace ids::ctl::RectangleParameters;
using namespace ids::ctl::TextOptions;
using namespace ids::ctl::BitmapOptions;
using namespace ids::ctl::BarcodeOptions;
using namespace ids::ctl::PhotoOptions;

namespace {

// The position in this list is the density value itself: buildPage selects by it and storePage
// stores the chosen row, so the order must not change.
constexpr int kDensityNames[] = {ids::str::kLowDensity, ids::str::kMediumDensity, ids::str::kHighDensity};
// The row chosen here is stored as the check option, so entries may only be added at the end.
const char* const kModulusOptions[] = {"1 Modulus 10", "2 Modulus 10", "1 Mod. 11/1 Mod. 10"};
constexpr const char* kSampleText = "1234ABCD";
constexpr const char* kDefaultFace = "Arial";
// Tenths of a point, as the font chooser takes them: 120 is 12 points.
constexpr int kDefaultPointTenths = 120;

// The page of each content kind; 0 for kinds without options.
int pageOfKind(int32_t kind) {
  switch (kind) {
    case kKindBackground:
    case kKindBitmap:
      return ids::dlg::kBitmapOptions;
    case kKindText:
      return ids::dlg::kTextOptions;
    case kKindBarcode:
      return ids::dlg::kBarcodeOptions;
    case kKindPhoto:
      return ids::dlg::kPhotoOptions;
    default:
      return 0;
  }
}

// Works on its own copy, byte by byte, for comparing paths and extensions without regard to case.
// The cast to unsigned char matters because toupper is undefined for negative values, which bytes
// above 127 can be where char is signed.
zString upper(zString text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A length of a message: "%.2f" of inches, or of millimetres while the
// metric setting is on.
zString shownTwoDecimals(double inches) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", shownLength(inches));
  return buffer;
}

QColor qtColour(const DisplayColor& c) { return QColor(c.red, c.green, c.blue); }

// A child widget does not paint its own background by default, so the palette colour shows only
// with auto-fill switched on.
void paintPanel(QWidget* panel, const DisplayColor& colour) {
  if (!panel) return;
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, qtColour(colour));
  panel->setPalette(palette);
  panel->setAutoFillBackground(true);
}

// Qt keeps override cursors on a stack, so each one set must be taken off again; the destructor
// does that on every way out of the scope, early returns included.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// An option page: a dialog placed inside the main one, whose buttons are
// the main dialog's to serve.
class OptionPage : public fw::Dialog {
 public:
  OptionPage(fw::Dialog& owner, int templateId) : fw::Dialog(&owner, templateId), owner_(owner) {
    // Clears the window type a dialog starts with, so that the page lies inside its owner instead
    // of opening as a window of its own.
    setWindowFlags(Qt::Widget);
  }
  void onButton(int id) override { owner_.onButton(id); }

 private:
  fw::Dialog& owner_;
};

}  // namespace

zString& lastBitmapBrowseFolder() {
  // Lives as long as the program, so the folder carries over from one dialog to the next. browse
  // updates it; acquire starts in it too.
  static zString folder;
  return folder;
}

// The text page's sample: "1234ABCD" in the chosen font and text colour on
// the background colour, or on white under a cross hatch when not filled.
class RectParamsDialog::SamplePane : public QWidget {
 public:
  SamplePane(QWidget* panel, RectParamsDialog& dialog) : QWidget(panel), dialog_(dialog) {
    setGeometry(panel->rect().adjusted(2, 2, -2, -2));
    show();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const RectangleParameters& v = dialog_.values_;
    if (fw::isChecked(&dialog_, kFilled)) {
      painter.fillRect(rect(), qtColour(v.backgroundColour));
    } else {
      painter.fillRect(rect(), Qt::white);
      // The pattern brush paints just its lines, so the white beneath has to be laid first.
      painter.fillRect(rect(), QBrush(Qt::black, Qt::DiagCrossPattern));
    }
    // A font chosen in this dialog goes before the one the rectangle already has; with neither,
    // the sample falls back to Arial in normal weight.
    const myFontSpec* spec = v.chosenFont ? &*v.chosenFont : dialog_.rect_.font.get();
    QFont font(fw::toQt(spec ? zString(spec->faceName) : zString(kDefaultFace)));
    // The sample keeps 12 points whatever size is chosen, so that it fits the panel; weights from
    // 600 up show as bold, the same limit chooseFont uses.
    font.setPointSize(12);
    if (spec) {
      font.setWeight(spec->weight >= 600 ? QFont::Bold : QFont::Normal);
      font.setItalic(spec->italic != 0);
    }
    painter.setFont(font);
    painter.setPen(qtColour(v.textColour));
    int justification = 0;
    if (fw::isChecked(&dialog_, kCentreJustify)) justification = 1;
    if (fw::isChecked(&dialog_, kRightJustify)) justification = 2;
    const QRect area = justification == 0 ? rect().adjusted(1, 0, 0, 0)
                       : justification == 2 ? rect().adjusted(0, 0, -3, 0)
                                            : rect();
    const Qt::Alignment along = justification == 0 ? Qt::AlignLeft : justification == 2 ? Qt::AlignRight : Qt::AlignHCenter;
    painter.drawText(area, along | Qt::AlignVCenter, kSampleText);
  }

 private:
  RectParamsDialog& dialog_;
};

// The bitmap page's preview: the picture read from the file, kept in its
// aspect inside the panel.
class RectParamsDialog::PreviewPane : public QWidget {
 public:
  PreviewPane(QWidget* panel, const RectParamsDialog& dialog) : QWidget(panel), dialog_(dialog) {
    setGeometry(panel->rect().adjusted(2, 2, -2, -2));
    show();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const DibImage* picture = dialog_.preview();
    if (!picture || picture->width() <= 0 || picture->height() <= 0) return;
    const std::vector<uint32_t> pixels = picture->toArgb32();
    // QImage does not copy this buffer, so pixels must stay alive until the drawing below is done.
    // Rows are packed at four bytes a pixel, hence the explicit stride.
    const QImage image(reinterpret_cast<const uchar*>(pixels.data()), picture->width(), picture->height(),
                       picture->width() * 4, QImage::Format_ARGB32);
    // Scales to the largest size that fits, then centres it: a 200 x 100 picture in a 100 x 100
    // pane becomes 100 x 50 and starts 25 pixels down.
    const QSize fitted = image.size().scaled(size(), Qt::KeepAspectRatio);
    QPainter painter(this);
    painter.drawImage(QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted), image);
  }

 private:
  const RectParamsDialog& dialog_;
};

RectParamsDialog::RectParamsDialog(QWidget* parent, DataRectangle& rect, bool background, const cRect* reference,
                                   int photoHolders, RectParamsServices services)
    : fw::Dialog(parent, ids::dlg::kRectangleParameters),
      rect_(rect),
      reference_(reference),
      photoHolders_(photoHolders),
      services_(std::move(services)),
      values_(rect, background),
      photoKey_(rect.photoKey) {
  // Keeps kindChosen from acting while the controls are being filled.
  building_ = true;
  // Puts a MeasureEdit in place of the template's edit and ties it to a member of values_. The
  // edits hold pointers into values_, which therefore must not be moved or replaced while the
  // dialog lives.
  auto measured = [this](int id, float* value) {
    replaceEdit(id, std::make_unique<MeasureEdit>(this, id, value, "###.##", "###.#"));
  };
  measured(kBorderWidth, &values_.borderWidth);
  measured(kLeft, &values_.x);
  measured(kTop, &values_.y);
  measured(kWidth, &values_.width);
  measured(kHeight, &values_.height);
  bindCheck(kFilled, &values_.filled);
  bindCheck(kBorder, &values_.border);
  bindCheck(kRounded, &values_.rounded);
  bindCheck(kInverted, &values_.upsideDown);

  auto* kinds = controlAs<QComboBox>(kKindCombo);
  if (background) {
    kinds->addItem(fw::toQt(fw::loadString(ids::str::kBackgroundKind)));
    kinds->setCurrentIndex(0);
    kinds->setEnabled(false);
    control(kFilled)->setEnabled(false);
    // updateStates leaves these controls alone, so for a background they stay disabled until the
    // dialog closes.
    for (int id : {kLeft, kTop, kPhotoSize}) control(id)->setEnabled(false);
  } else {
    for (int k = kKindText; k <= kKindPhoto; ++k) kinds->addItem(fw::toQt(fw::loadString(ids::str::kTextKind + k)));
    // The row number is used as the kind itself, here and in kindChosen, so the rows must follow
    // the kind numbers from kKindText on. A kind outside that range selects no row.
    kinds->setCurrentIndex(values_.kind >= kKindText && values_.kind <= kKindPhoto ? values_.kind : -1);
    connect(kinds, &QComboBox::currentIndexChanged, this, [this](int index) { kindChosen(index); });
  }
  connect(controlAs<QAbstractButton>(kFilled), &QAbstractButton::clicked, this, [this] {
    updateStates();
    if (page_) page_->update();
  });
  connect(controlAs<QAbstractButton>(kBorder), &QAbstractButton::clicked, this, [this] { borderClicked(); });
  // Turns the loaded picture in memory rather than reading it again; a second click turns it back.
  // With no picture loaded there is nothing to do, as loadPreview looks at the check box when it
  // reads one.
  connect(controlAs<QAbstractButton>(kInverted), &QAbstractButton::clicked, this, [this] {
    if (!preview_) return;
    preview_->flip(false, true);
    showPreview();
  });
  paintPanel(control(kBackgroundPanel), values_.backgroundColour);
  paintPanel(control(kBorderPanel), values_.borderColour);
  // The check boxes show their values before the states follow them.
  showControls();
  updateStates();
  // Comes after showControls because the bitmap page loads its picture at once and needs the
  // upside-down check box to be set by then.
  buildPage();
  building_ = false;
}

RectParamsDialog::~RectParamsDialog() = default;

bool RectParamsDialog::edit() { return run() == kOk; }

void RectParamsDialog::updateStates() {
  control(kBackgroundColour)->setEnabled(fw::isChecked(this, kFilled));
  const bool border = fw::isChecked(this, kBorder);
  control(kBorderColour)->setEnabled(border);
  control(kBorderWidth)->setEnabled(border);
}

// The typed width goes into values_ first, so that setBorder works from what the user sees;
// whatever it makes of the width is then shown again.
void RectParamsDialog::borderClicked() {
  auto* width = controlAs<MeasureEdit>(kBorderWidth);
  width->storeValue();
  values_.setBorder(fw::isChecked(this, kBorder));
  width->showValue();
  updateStates();
}

// Entries on the old page are stored before it is deleted, while pageKind_ still names that page.
// values_ keeps them, so returning to a kind during the same run brings back, for example, its
// bitmap path or density. A row of -1 or the current kind changes nothing.
void RectParamsDialog::kindChosen(int index) {
  if (building_ || index < 0 || index == values_.kind) return;
  storePage();
  removePage();
  values_.kind = index;
  buildPage();
}

void RectParamsDialog::removePage() {
  delete page_;
  // Other methods test page_ to learn whether a page exists, so it must not be left pointing at
  // the deleted one.
  page_ = nullptr;
}

// Expects no page to be present: callers remove the old one first. For a kind without options
// pageKind_ becomes 0 and page_ stays null.
void RectParamsDialog::buildPage() {
  pageKind_ = pageOfKind(values_.kind);
  if (pageKind_ == 0) return;
  auto* page = new OptionPage(*this, pageKind_);
  // Set before the switch because fillCheckOptions, loadPreview and fillHolders reach their
  // controls through page_.
  page_ = page;
  page->setGeometry(toPixels(108, 4, 216, 114));
  switch (pageKind_) {
    case ids::dlg::kTextOptions: {
      page->bindRadio({kLeftJustify, kCentreJustify, kRightJustify}, &values_.justification);
      // The panel is the pane's parent, so Qt deletes the pane together with the page.
      new SamplePane(page->control(kSamplePanel), *this);
      for (int id : {kLeftJustify, kCentreJustify, kRightJustify})
        connect(page->controlAs<QAbstractButton>(id), &QAbstractButton::clicked, page, [page] { page->update(); });
      break;
    }
    case ids::dlg::kBarcodeOptions: {
      auto* symbologies = page->controlAs<QComboBox>(kSymbology);
      for (int s = 0; s < kSymbologyCount; ++s) symbologies->addItem(symbologyInfo(s).name);
      auto* densities = page->controlAs<QComboBox>(kDensity);
      for (int id : kDensityNames) densities->addItem(fw::toQt(fw::loadString(id)));
      densities->setCurrentIndex(values_.density >= 0 && values_.density <= 2 ? values_.density : -1);
      symbologies->setCurrentIndex(values_.symbology >= 0 && values_.symbology < kSymbologyCount ? values_.symbology
                                                                                                : -1);
      fillCheckOptions(values_.symbology);
      auto* checks = page->controlAs<QComboBox>(kCheckOption);
      // fillCheckOptions has just selected the first row, so the stored option is put back after
      // it. The limit guards against a shorter list: option 2 with two rows selects row 1, and an
      // empty list gives -1, no selection.
      checks->setCurrentIndex(std::min(values_.checkOption, checks->count() - 1));
      // Connected only after the stored values are in place; from here on a change of symbology
      // refills the check list and starts it at its first row.
      connect(symbologies, &QComboBox::currentIndexChanged, this, [this](int s) { fillCheckOptions(s); });
      page->replaceEdit(kQuietZone,
                        std::make_unique<MeasureEdit>(page, kQuietZone, &values_.quietZone, "#.##", "##.#"));
      break;
    }
    case ids::dlg::kBitmapOptions: {
      new PreviewPane(page->control(kPreviewPanel), *this);
      auto* path = page->controlAs<QLineEdit>(kPath);
      path->setText(fw::toQt(values_.bitmapPath));
      connect(path, &QLineEdit::editingFinished, this, [this] { loadPreview(); });
      loadPreview();
      path->selectAll();
      path->setFocus();
      break;
    }
    case ids::dlg::kPhotoOptions:
      fillHolders();
      break;
    default:
      break;
  }
  // Runs after the switch so that the controls bound there, the justification buttons and the
  // quiet zone, receive their values too.
  page->showControls();
  page->show();
}

// storeControls brings back the bound controls; the combo boxes and the path are not bound and are
// read by hand. A combo box without a selection reports -1, which is stored as 0.
void RectParamsDialog::storePage() {
  if (!page_) return;
  page_->storeControls();
  switch (pageKind_) {
    case ids::dlg::kBarcodeOptions:
      values_.checkOption = std::max(0, page_->controlAs<QComboBox>(kCheckOption)->currentIndex());
      values_.symbology = std::max(0, page_->controlAs<QComboBox>(kSymbology)->currentIndex());
      values_.density = std::max(0, page_->controlAs<QComboBox>(kDensity)->currentIndex());
      break;
    case ids::dlg::kBitmapOptions:
      values_.bitmapPath = fw::fromQt(page_->controlAs<QLineEdit>(kPath)->text());
      break;
    case ids::dlg::kPhotoOptions:
      // Only the name is kept here. holderKeyOnOk turns it into a key once OK has passed its
      // checks, so cancelling after typing a new name adds no holder.
      holderName_ = fw::fromQt(page_->controlAs<QComboBox>(kHolder)->currentText());
      break;
    default:
      break;
  }
}

// The symbology's check kind decides the list: 1 offers without or with checksum, 2 the modulus
// choices, and others leave it empty. A symbology out of range counts as kind 0. Does nothing when
// no page is built.
void RectParamsDialog::fillCheckOptions(int symbology) {
  auto* checks = page_ ? page_->controlAs<QComboBox>(kCheckOption) : nullptr;
  if (!checks) return;
  checks->clear();
  const int checkKind = symbology >= 0 && symbology < kSymbologyCount ? symbologyInfo(symbology).checkKind : 0;
  if (checkKind == 1) {
    for (int id : {ids::str::kNoChecksum, ids::str::kChecksum}) checks->addItem(fw::toQt(fw::loadString(id)));
  } else if (checkKind == 2) {
    for (const char* option : kModulusOptions) checks->addItem(option);
  }
  if (checks->count() > 0) checks->setCurrentIndex(0);
}

void RectParamsDialog::chooseColour(DisplayColor& colour) {
  // Packs the colour as 0xRRGGBB for the chooser: red 18, green 52, blue 86 become 0x123456. On
  // the way back each cast keeps the low byte, so shifting by 8 gives 0x1234 and then 0x34, which
  // is 52. A cancelled chooser leaves the colour unchanged.
  uint32_t rgb = (uint32_t{colour.red} << 16) | (uint32_t{colour.green} << 8) | colour.blue;
  if (!fw::chooseColour(this, rgb)) return;
  colour = DisplayColor{static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb), 0};
}

void RectParamsDialog::chooseFont() {
  const myFontSpec* current = values_.chosenFont ? &*values_.chosenFont : rect_.font.get();
  zString face = current ? zString(current->faceName) : zString(kDefaultFace);
  int tenths = current && current->pointSize > 0 ? current->pointSize : kDefaultPointTenths;
  bool bold = current && current->weight >= 600;
  bool italic = current && current->italic;
  if (!fw::chooseFont(this, face, tenths, bold, italic)) return;
  // The chooser knows only bold or not, so the weight ends up as 700 or 400: a font of weight 600
  // comes back as 700, one of 500 as 400. Underline, strike-out, escapement, character set and
  // pitch are not offered there and are carried over from the current font.
  myFontSpec chosen(face.c_str(), 0, tenths, nullptr, bold ? 700 : 400, italic, current && current->underline,
                    current && current->strikeOut, current ? current->escapement : 0);
  if (current) {
    chosen.charSet = current->charSet;
    chosen.pitchAndFamily = current->pitchAndFamily;
  }
  // current may point at this very member, so everything needed from it has to be copied before
  // this assignment.
  values_.chosenFont = chosen;
  // The font chooser here has no colour box: the text colour is chosen
  // right after it.
  chooseColour(values_.textColour);
  if (page_) page_->update();
}

// Brings preview_ into line with the path in the edit. A picture already loaded for the same path
// is kept, while a path that gave no picture is tried again on each call.
void RectParamsDialog::loadPreview() {
  if (auto* edit = page_ ? page_->controlAs<QLineEdit>(kPath) : nullptr)
    values_.bitmapPath = fw::fromQt(edit->text());
  const zString& path = values_.bitmapPath;
  // Compared without regard to case, so retyping the path in other letters does not read the file
  // again.
  if (upper(path) != upper(lastLoaded_)) {
    preview_.reset();
    lastLoaded_ = path;
  }
  // A path whose picture cannot be read stays as it is: the file may be
  // there again later, and OK tells the user when it is missing.
  Filename located(path);
  if (!preview_ && !path.empty() && located.locateExisting()) {
    WaitCursor wait;
    const zString file = located.fullPath();
    if (upper(located.extension()) == ".FIF") {
      PhotoCodec(true).loadPhoto(file, PhotoCodec::kFractal, preview_);
      // The rest of the dialog takes a non-null preview_ to mean a picture worth showing, so an
      // empty result is dropped.
      if (preview_ && preview_->isNull()) preview_.reset();
    } else {
      preview_ = readPictureFile(file);
    }
    // Only a picture just read gets here, so it is turned exactly once; later clicks on the check
    // box turn it from there.
    if (preview_ && fw::isChecked(this, kInverted)) preview_->flip(false, true);
  }
  showPreview();
}

void RectParamsDialog::showPreview() {
  // preview_ outlives the bitmap page, and the upside-down box can be clicked while another page
  // is showing, when these controls do not exist.
  if (!page_ || pageKind_ != ids::dlg::kBitmapOptions) return;
  const bool shown = preview_ != nullptr;
  page_->control(kNoPreview)->setVisible(!shown);
  // The aspect buttons need a picture to take the proportions from, and stay off for a background
  // even when there is one.
  for (int id : {kAspectWidth, kAspectHeight}) page_->control(id)->setEnabled(shown && !values_.background());
  page_->update();
  for (QWidget* child : page_->control(kPreviewPanel)->findChildren<QWidget*>()) child->update();
}

void RectParamsDialog::browse() {
  ResourceStringCache::Scope scope;
  zString chosen;
  if (!fw::getOpenFileName(this, ResourceStringCache::text(ids::str::kSelectBitmapTitle), bitmapFileFilters(),
                           lastBitmapBrowseFolder(), chosen))
    return;
  // The chosen name must belong to an existing file; a folder is turned down as well, with the
  // same message.
  const auto attributes = win::fileAttributes(chosen);
  if (!attributes || attributes->folder) {
    MessageDialog box(this, ResourceStringCache::text(ids::str::kNoSuchBitmap),
                      ResourceStringCache::text(ids::str::kSelectExistingBitmap), ids::help::kChoosingBitmapFile,
                      MessageStyle::kQuestionOk);
    return;
  }
  // Remembered only after the check above, so a refused choice does not get this far.
  lastBitmapBrowseFolder() = Filename(chosen).folder(false);
  page_->controlAs<QLineEdit>(kPath)->setText(fw::toQt(chosen));
  // Setting the text from code does not emit editingFinished, so the preview has to be loaded
  // explicitly.
  loadPreview();
}

void RectParamsDialog::acquire() {
  ResourceStringCache::Scope scope;
  static const char* const kFilters = "DIB 24 Bit(*.dib);;BMP 8 Bit(*.bmp);;PCX 8 Bit(*.pcx);;JPEG(*.jpg)";
  zString chosen;
  // Asks again until the name ends in one of the four accepted extensions, in upper or lower case;
  // cancelling the file dialog is the other way out.
  for (;;) {
    if (!fw::getSaveFileName(this, ResourceStringCache::text(ids::str::kAcquireBitmapTitle), kFilters,
                             lastBitmapBrowseFolder(), chosen))
      return;
    const zString extension = upper(Filename(chosen).extension());
    if (extension == ".DIB" || extension == ".BMP" || extension == ".PCX" || extension == ".JPG") break;
    MessageDialog box(this, ResourceStringCache::text(ids::str::kErrorHeader),
                      ResourceStringCache::text(ids::str::kAcquireExtension), ids::help::kPictureFileTypes,
                      MessageStyle::kWarningOk);
  }
  if (win::fileAttributes(chosen)) {
    const zString question = fillText(ResourceStringCache::text(ids::str::kReplaceFile), {chosen});
    MessageDialog ask(this, ResourceStringCache::text(ids::str::kWarningHeader), question.c_str(),
                      ids::help::kPictureFileTypes, MessageStyle::kQuestionYesNo);
    if (ask.result() != IDYES) return;
  }
  if (!services_.capture) return;
  // The size as the edits stand now.
  storeControls();
  const auto saved = services_.capture(Filename(chosen), values_.captureSize(rect_));
  if (!saved) return;
  // The capture answers the file it really saved, which need not be the name asked for, so the
  // edit shows that one.
  page_->controlAs<QLineEdit>(kPath)->setText(fw::toQt(*saved));
  // The capture may have overwritten the file already on show. With an unchanged path loadPreview
  // would keep the old picture, so both the remembered path and the picture are dropped first.
  lastLoaded_.clear();
  preview_.reset();
  loadPreview();
}

// Computes one side from the other and the picture's proportions. The border width and the side
// that stays are stored first, so that the calculation uses what the edits show now; the side
// being computed is not stored, since the result replaces it.
void RectParamsDialog::setAspect(bool width) {
  if (!preview_) return;
  auto* widthEdit = controlAs<MeasureEdit>(kWidth);
  auto* heightEdit = controlAs<MeasureEdit>(kHeight);
  controlAs<MeasureEdit>(kBorderWidth)->storeValue();
  if (width) {
    heightEdit->storeValue();
    values_.widthFromPicture(preview_->size());
    widthEdit->showValue();
  } else {
    widthEdit->storeValue();
    values_.heightFromPicture(preview_->size());
    heightEdit->showValue();
  }
}

void RectParamsDialog::fillHolders() {
  auto* combo = page_->controlAs<QComboBox>(kHolder);
  const bool offered = photoHolders_ && services_.descriptor;
  if (!offered) {
    for (int id : {kHolder, kPurge, kHolderLabel}) {
      page_->control(id)->setEnabled(false);
      page_->control(id)->hide();
    }
    return;
  }
  WaitCursor wait;
  // Also called after a purge, when the list still holds the old names.
  combo->clear();
  std::vector<zString> names;
  const PhotoNamesList& holders = services_.descriptor->photoNames();
  holders.fillNames(names);
  for (const zString& name : names) combo->addItem(fw::toQt(name));
  // A key no holder has any more shows the main photo; the rectangle keeps
  // its key unless OK stores another.
  int32_t row = holders.indexOfKey(static_cast<int32_t>(photoKey_));
  if (row < 0) {
    photoKey_ = 0;
    row = holders.indexOfKey(0);
  }
  // Uses the holder's index as the combo row, which relies on fillNames and indexOfKey going by
  // the same order.
  combo->setCurrentIndex(row);
}

void RectParamsDialog::purgeHolders() {
  if (!services_.photos) return;
  ResourceStringCache::Scope scope;
  MessageDialog ask(this, ResourceStringCache::text(ids::str::kWarningHeader),
                    ResourceStringCache::text(ids::str::kPurgeHoldersQuestion), ids::help::kRemovingPhotoHolders,
                    MessageStyle::kQuestionYesNo);
  if (ask.result() != IDYES) return;
  DescriptorProblem why;
  services_.photos->purgePhotoKeys(&why);
  tellDescriptorProblem(why);
  // Reads the list again, since the purge may have removed holders that the combo box still shows.
  fillHolders();
}

// Turns the name from the photo page into a key: an empty name gives 0, a known name its holder's
// key, and a new name adds a holder to the descriptor.
uint32_t RectParamsDialog::holderKeyOnOk() {
  // Without the holders to choose from, the rectangle keeps the holder it
  // shows: a design must not lose its second photo to a move.
  if (!photoHolders_ || !services_.descriptor) return rect_.photoKey;
  BadgeDescriptor& descriptor = *services_.descriptor;
  if (holderName_.empty()) return 0;
  const int32_t key = descriptor.photoNames().keyOfName(holderName_);
  if (key >= 0) return static_cast<uint32_t>(key);
  // The descriptor's list is changed on a copy and handed back whole through setPhotoNames.
  PhotoNamesList holders = descriptor.photoNames();
  const int32_t fresh = holders.freeKey();
  holders.setName(fresh, holderName_);
  descriptor.setPhotoNames(holders);
  return static_cast<uint32_t>(fresh);
}

// Both the dialog and its page must pass their checks before either is stored. Each later return
// leaves the dialog open with the entries in values_ and the rectangle untouched.
void RectParamsDialog::storeOnOk() {
  if (!checkControls() || (page_ && !page_->checkControls())) return;
  storeControls();
  storePage();
  ResourceStringCache::Scope scope;
  if (values_.background() && reference_) {
    if (const auto needed = values_.shortOfReference(*reference_)) {
      // The reference counts in 1/100 inch and values_ in inches. Each side is proposed on its
      // own: a background 3.00 wide against a needed 337 proposes 3.37, while a height that is
      // already enough stays.
      const double wide = std::max<double>(values_.width, needed->width * 0.01);
      const double high = std::max<double>(values_.height, needed->height * 0.01);
      const zString question = fillText(ResourceStringCache::text(ids::str::kBadgeTooSmall),
                                        {shownTwoDecimals(wide), shownTwoDecimals(high)});
      MessageDialog ask(this, ResourceStringCache::text(ids::str::kWarningHeader), question.c_str(),
                        ids::help::kResizingPicture, MessageStyle::kQuestionYesNo);
      if (ask.result() != IDYES) return;
      values_.coverReference(*reference_);
      controlAs<MeasureEdit>(kWidth)->showValue();
      controlAs<MeasureEdit>(kHeight)->showValue();
    }
  }
  // Worked out after the background may have grown, so the placement covers the new size. Being
  // limited only brings up a notice; the refusal check still follows.
  const RectangleParameters::Placement placed = values_.placement();
  if (placed.limited) {
    const zString notice =
        fillText(ResourceStringCache::text(ids::str::kSizeLimited), {shownTwoDecimals(values_.minimumSide() * 0.01)});
    MessageDialog box(this, ResourceStringCache::text(ids::str::kWarningHeader), notice.c_str(),
                      ids::help::kSmallestRectangle, MessageStyle::kQuestionOk);
  }
  const RectangleParameters::Refusal refusal = values_.refusal(placed, reference_);
  switch (refusal) {
    case RectangleParameters::Refusal::kOutsideRight:
    case RectangleParameters::Refusal::kOutside: {
      const zString text =
          fillText(ResourceStringCache::text(ids::str::kOutsideBadge),
                   {shownTwoDecimals(reference_->width() * 0.01), shownTwoDecimals(reference_->height() * 0.01)});
      MessageDialog box(this, text.c_str(), ResourceStringCache::text(ids::str::kAdjustBoundary),
                        ids::help::kRectangleOutsideBadge, MessageStyle::kQuestionOk);
      // Puts the user at the edit to correct: the left edge when the rectangle passes the right
      // side, otherwise the top edge.
      control(refusal == RectangleParameters::Refusal::kOutsideRight ? kLeft : kTop)->setFocus();
      return;
    }
    case RectangleParameters::Refusal::kMissingBitmap: {
      MessageDialog box(this, ResourceStringCache::text(ids::str::kNoSuchBitmap),
                        ResourceStringCache::text(ids::str::kSelectExistingBitmap), ids::help::kChoosingBitmapFile,
                        MessageStyle::kQuestionOk);
      if (page_ && pageKind_ == ids::dlg::kBitmapOptions) page_->control(kPath)->setFocus();
      return;
    }
    case RectangleParameters::Refusal::kQuietZone: {
      MessageDialog box(this, ResourceStringCache::text(ids::str::kErrorHeader),
                        ResourceStringCache::text(ids::str::kQuietZoneTooWide), ids::help::kQuietZone, MessageStyle::kQuestionOk);
      if (page_ && pageKind_ == ids::dlg::kBarcodeOptions) page_->control(kQuietZone)->setFocus();
      return;
    }
    case RectangleParameters::Refusal::kNone:
      break;
  }
  // Resolved last because it may add a holder to the database's descriptor, which a refused OK
  // must not do. Kinds other than photo keep the rectangle's present key.
  const uint32_t key = values_.kind == kKindPhoto ? holderKeyOnOk() : rect_.photoKey;
  values_.storeInto(rect_, placed, reference_, key);
  endDialog(kOk);
}

void RectParamsDialog::onButton(int id) {
  switch (id) {
    case kOk:
      storeOnOk();
      return;
    case kCancel:
      endDialog(kCancel);
      return;
    case kHelp:
      HelpLink{ids::help::kRectangleParameters};
      return;
    case kBackgroundColour:
      chooseColour(values_.backgroundColour);
      paintPanel(control(kBackgroundPanel), values_.backgroundColour);
      // The text sample is painted on the background colour, so it has to be redrawn; the border
      // colour does not appear in it.
      if (page_) page_->update();
      return;
    case kBorderColour:
      chooseColour(values_.borderColour);
      paintPanel(control(kBorderPanel), values_.borderColour);
      return;
    case kPhotoSize:
      values_.width = RectangleParameters::kPhotoWidth;
      values_.height = RectangleParameters::kPhotoHeight;
      controlAs<MeasureEdit>(kWidth)->showValue();
      controlAs<MeasureEdit>(kHeight)->showValue();
      return;
    case kFont:
      chooseFont();
      return;
    case kBrowse:
      browse();
      return;
    case kAcquire:
      acquire();
      return;
    case kAspectWidth:
    case kAspectHeight:
      setAspect(id == kAspectWidth);
      return;
    case kPurge:
      purgeHolders();
      return;
    default:
      fw::Dialog::onButton(id);
  }
}
