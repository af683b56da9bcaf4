#include "print/ui/BadgePagePane.h"

#include "database/dbBadgeRecord.h"
#include "database/dbData.h"
#include "design/BadgeDrawing.h"
#include "design/DisplayZoom.h"
#include "foundation/MessageDialog.h"
#include "foundation/ProgressBox.h"
#include "foundation/ResourceString.h"
#include "foundation/TextFill.h"
#include "foundation/ZoomDisplay.h"
#include "photo/PhotoReadAhead.h"
#include "print/MagneticOutput.h"
#include "resources/Ids.h"

#include <QPainter>
#include <QResizeEvent>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr int kWarningId = ids::str::kWarningHeader;
constexpr int kTimestampPassedId = 25397;
constexpr int kTimePassedId = 25398;
constexpr int kDatePassedId = 25399;
constexpr int kClearingChangedId = 25219;
constexpr int kQuestionStyle = 32;
constexpr int32_t kDesignToDraw = -2;
// More records than this show a progress box while their flags are cleared.
constexpr int64_t kQuietClearLimit = 6;

std::unique_ptr<DisplayFont> printerFont(zDisplay& display, const myFontSpec& spec) {
  LogFont lf = static_cast<const LogFont&>(spec);
  lf.height = spec.heightForDisplay(display.pixelsPerInchY());
  lf.width = spec.widthForDisplay();
  return display.createFont(lf);
}

// The moment a field's text names, as local time; false when the field's
// kind has no moment or the text does not hold one.
bool fieldMoment(int32_t kind, const char* text, std::time_t& moment, int& messageId) {
  std::tm when{};
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  switch (kind) {
    case FieldDefinition::kDate:
      if (std::sscanf(text, "%d-%d-%d", &year, &month, &day) != 3) return false;
      hour = 23;
      minute = 59;
      second = 59;
      messageId = kDatePassedId;
      break;
    case FieldDefinition::kTime: {
      const std::time_t now = std::time(nullptr);
      std::tm today{};
      localtime_r(&now, &today);
      year = today.tm_year + 1900;
      month = today.tm_mon + 1;
      day = today.tm_mday;
      const int parts = std::strchr(text, '-') ? std::sscanf(text, "%*d-%*d-%*d %d:%d:%d", &hour, &minute, &second)
                                               : std::sscanf(text, "%d:%d:%d", &hour, &minute, &second);
      if (parts != 3) return false;
      messageId = kTimePassedId;
      break;
    }
    case FieldDefinition::kTimestamp:
      if (std::sscanf(text, "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second) != 6) return false;
      messageId = kTimestampPassedId;
      break;
    default:
      return false;
  }
  when.tm_year = year - 1900;
  when.tm_mon = month - 1;
  when.tm_mday = day;
  when.tm_hour = hour;
  when.tm_min = minute;
  when.tm_sec = second;
  when.tm_isdst = -1;  // the system decides on daylight saving
  moment = std::mktime(&when);
  return true;
}

}  // namespace

BadgePagePane::BadgePagePane(QWidget* view, dbData& database, int32_t zoom, RefreshView refreshView)
    : QWidget(view),
      database_(database),
      record_(std::make_unique<dbBadgeRecord>(database)),
      designToDraw_(database.currentDesignIndex()),
      designToRestore_(designToDraw_),
      refreshView_(std::move(refreshView)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  makeWindowDisplay(zoom);
  resize(windowSize());
}

BadgePagePane::~BadgePagePane() = default;

void BadgePagePane::makeWindowDisplay(int32_t zoom) {
  const int dpi = window_ ? window_->pixelsPerInchX() : WindowDisplay(1, 1).pixelsPerInchX();
  const StreamSize design = designSize();
  const int32_t width = ZoomDisplay::unitsToPixels(design.width * zoom / 1000, dpi, 100);
  const int32_t height = ZoomDisplay::unitsToPixels(design.height * zoom / 1000, dpi, 100);
  zoom_.reset();
  window_ = std::make_unique<WindowDisplay>(std::max(width, 1), std::max(height, 1), dpi);
  zoom_ = std::make_unique<ZoomDisplay>(zoomDeviceOf(*window_));
  zoom_->setZoom(zoom);
  current_ = window_.get();
}

QSize BadgePagePane::windowSize() const {
  const StreamSize design = designSize();
  const ZoomPoint size = zoom_->toDevicePoint({design.width, design.height});
  return {size.x, size.y};
}

StreamSize BadgePagePane::designSize() const {
  const Card* card = designAt(kDesignToDraw);
  return card ? card->size() : StreamSize{};
}

int32_t BadgePagePane::zoom() const { return zoom_->zoom(); }

void BadgePagePane::setZoom(int32_t perMille) {
  if (perMille < 1) return;
  makeWindowDisplay(perMille);
  resize(windowSize());
  update();
}

int BadgePagePane::realizePalette(int background) {
  Card* card = designAt(kDesignToDraw);
  return card ? card->realizePalette(*window_, background) : 0;
}

void BadgePagePane::setReverseSide(int32_t back) {
  displayedSide_ = back ? 1 : 0;
  if (Card* card = designAt(kDesignToDraw)) card->showBack = displayedSide_;
}

void BadgePagePane::showRecordStatus() {
  if (showStatus_) showStatus_();
}

void BadgePagePane::reloadBadge() {
  if (Card* card = designAt(kDesignToDraw)) {
    card->showBack = displayedSide_;
    card->loadRecordData(*current_, nullptr, record_.get());
  }
  showRecordStatus();
  update();
}

int BadgePagePane::paintBadge() {
  window_->fillRect({0, 0, window_->extent().cx, window_->extent().cy}, {255, 255, 255, 0});
  if (Card* card = designAt(kDesignToDraw)) {
    BadgeView view;
    view.side = displayedSide_;
    view.record = record_.get();
    view.mode = kBadgeView;
    drawBadge(*card, *window_, view);
  }
  return 1;
}

void BadgePagePane::paintEvent(QPaintEvent*) {
  paintBadge();
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  painter.drawImage(0, 0, window_->image());
}

void BadgePagePane::resizeEvent(QResizeEvent*) { update(); }

Card* BadgePagePane::designAt(int32_t n) const {
  return database_.designByIndex(n == kDesignToDraw ? designToDraw_ : n);
}

int32_t BadgePagePane::currentDesignNumber() const { return database_.currentDesignIndex(); }

void BadgePagePane::warnExpiredDates() {
  ResourceStringCache::Scope strings;
  const std::time_t now = std::time(nullptr);
  const auto& fields = database_.fields.fields;
  for (size_t i = 0; i < fields.size(); ++i) {
    const FieldDefinition& field = fields[i];
    if (!field.alarm) continue;
    const char* text = database_.record.fieldText(static_cast<int32_t>(i));
    if (!text || !*text) continue;
    std::time_t moment = 0;
    int messageId = 0;
    if (!fieldMoment(field.kind, text, moment, messageId)) continue;
    if (moment == static_cast<std::time_t>(-1) || moment >= now) continue;
    showMessage(kWarningId, fillText(ResourceStringCache::text(messageId), {field.name}), 0, kQuestionStyle);
  }
}

// ---- printing ---------------------------------------------------------------

void BadgePagePane::drawHeaderFooter(zDisplay& printer, bool header) {
  const zString& text = header ? layout_.headerText : layout_.footerText;
  const std::vector<zString> lines =
      page::headerFooterLines(text, state_.pageNumber, state_.pageCount, page::headerFooterDate());
  if (lines.empty()) return;
  const RgbColor colour = header ? layout_.headerColour : layout_.footerColour;
  DisplayLock lock(printer);
  DisplayStateScope restore(printer);
  printer.setPen(PenStyle::Solid, {colour.red, colour.green, colour.blue, 0});
  printer.setTransparentBackground(true);
  const std::unique_ptr<DisplayFont> font = printerFont(printer, header ? layout_.headerFont : layout_.footerFont);
  printer.selectFont(font.get());
  const int32_t lineHeight = printer.textMetrics().height;
  int32_t y = header ? layout_.headerY : layout_.footerY;
  for (const zString& line : lines) {
    printer.textOut((layout_.pageWidth - printer.textExtent(line).cx) / 2, y, line);
    y += lineHeight;
  }
  printer.selectFont(nullptr);
}

void BadgePagePane::drawCropMarks(zDisplay& printer, int32_t row, int32_t column) {
  DisplayLock lock(printer);
  DisplayStateScope restore(printer);
  printer.setPen(PenStyle::Solid, {0, 0, 0, 0});
  for (const PageLine& line : page::cropMarks(layout_, row, column)) {
    printer.moveTo(line.from);
    printer.lineTo(line.to);
  }
}

bool BadgePagePane::fetchNextRecord() {
  bool fetched = database_.gotoRecord(state_.positionCounter++) != 0;
  while (fetched && database_.record.rowDeleted())
    fetched = database_.gotoRecord(state_.positionCounter++) != 0;
  return fetched;
}

bool BadgePagePane::printCell(zDisplay& printer) {
  const DisplayPoint cellOrigin = printer.origin();
  current_ = &printer;
  bool pageGoesOn = true;
  if (layout_.magneticEncoding && (state_.printSide == 0 || !layout_.printFronts)) {
    state_.magneticResult = MagneticOutput(database_).encode(printer, layout_.encodeOnly != 0);
    pageGoesOn = state_.magneticResult == 0;
  }
  if (pageGoesOn && !layout_.encodeOnly && !layout_.noPrint) {
    designToDraw_ = currentDesignNumber();
    if (Card* card = designAt(kDesignToDraw)) {
      CardSideScope side(*card, state_.printSide);
      card->loadRecordData(printer, window_.get(), record_.get());
      BadgeView view;
      view.side = state_.printSide;
      view.topLeft = cellOrigin;
      view.record = record_.get();
      view.mode = kBadgeView;
      drawBadge(*card, printer, view);
    }
    designToDraw_ = designToRestore_;
  }
  current_ = window_.get();
  return pageGoesOn;
}

void BadgePagePane::readAheadPhotos(PhotoReadAhead& readAhead, const DisplayRect& band) {
  int32_t badges = 0;
  for (int32_t i = 0; i < layout_.rows; ++i)
    for (int32_t j = 0; j < layout_.columns; ++j)
      if (page::cellWithinRun(state_, i * layout_.columns + j + 1) &&
          page::cellMeetsBand(page::cellRect(layout_, i, j, state_.printSide), band))
        ++badges;
  for (int32_t n = 0; n < badges && fetchNextRecord(); ++n) {
    if (Card* card = designAt(currentDesignNumber())) {
      CardSideScope side(*card, state_.printSide);
      card->readAheadPhotos(readAhead, record_.get());
    }
  }
  // The page fetches its records again as it draws them.
  state_.positionCounter = state_.pageStartPosition;
}

int BadgePagePane::printPage(zDisplay& printer, const DisplayRect& band) {
  state_.positionCounter = state_.pageStartPosition;
  state_.magneticResult = 0;
  if (!layout_.encodeOnly && !layout_.noPrint) {
    drawHeaderFooter(printer, true);
    drawHeaderFooter(printer, false);
  }
  PhotoReadAhead readAhead;
  if (state_.fetchMode == 1 && !layout_.encodeOnly && !layout_.noPrint) readAheadPhotos(readAhead, band);
  bool done = false;
  for (int32_t i = 0; i < layout_.rows && !done; ++i) {
    for (int32_t j = 0; j < layout_.columns && !done; ++j) {
      const DisplayRect cell = page::cellRect(layout_, i, j, state_.printSide);
      printer.setOrigin({cell.left, cell.top});
      if (layout_.cropMarks) drawCropMarks(printer, i, j);
      const int32_t number = i * layout_.columns + j + 1;
      if (!page::cellWithinRun(state_, number) || !page::cellMeetsBand(cell, band)) continue;
      if (state_.fetchMode == 1 && !fetchNextRecord()) {
        state_.outOfRecords = true;
        done = true;
        break;
      }
      if (!printCell(printer)) done = true;
      if (state_.fetchMode == 0) done = true;
    }
  }
  printer.setOrigin({0, 0});
  return 0;
}

int BadgePagePane::morePages() { return page::morePages(layout_, state_) ? 1 : 0; }

void BadgePagePane::afterPrinting(bool clear) {
  if (clear) clearChangedFlags();
  if (state_.fetchMode == 1 && !database_.gotoRecord(state_.savedRecordNumber)) database_.selectAll();
  state_.pageNumber = 1;
  state_.outOfRecords = false;
  if (refreshView_) refreshView_();
}

void BadgePagePane::clearChangedFlags() {
  if (database_.specialColumnCount != 4) return;
  if (state_.fetchMode == 0) {
    database_.setChangedFlag(false);
    return;
  }
  const int64_t count = database_.selectionCount;
  std::unique_ptr<ProgressBox> box;
  if (count > kQuietClearLimit) box = openProgressBox(kClearingChangedId);
  for (int64_t n = 1; database_.gotoRecord(n); ++n) {
    if (box) box->setPercent(static_cast<int>(100 * n / count));
    database_.setChangedFlag(false);
  }
}
