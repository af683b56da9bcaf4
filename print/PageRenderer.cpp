/*
 * Draws the pages of a print run on a display, taking each page's records from the badge table
 * once and working from copies. printPage sets up the page, walks the grid and gives each cell
 * that takes a badge its record, stripe encoding and drawing. Backs, bands and photo read-ahead
 * need the same records again, and PrintRecordSource serves them from its copies. state_ carries
 * the run from page to page: the caller alternates printPage and morePages, then calls endRun.
 */
#include "print/PageRenderer.h"

#include "database/dbBadgeRecord.h"
#include "database/dbData.h"
#include "design/BadgeDrawing.h"
#include "design/LoadedBadge.h"
#include "photo/PhotoReadAhead.h"
#include "print/MagneticOutput.h"

#include <algorithm>

namespace {

std::unique_ptr<DisplayFont> printerFont(zDisplay& display, const myFontSpec& spec) {
  // Only the LogFont part of the spec is copied; its height and width are then replaced by values
  // computed for this display.
  LogFont lf = static_cast<const LogFont&>(spec);
  lf.height = spec.heightForDisplay(display.pixelsPerInchY());
  lf.width = spec.widthForDisplay();
  return display.createFont(lf);
}

}  // namespace

void PrintRecordSource::startPage(int64_t start) {
  // The same start means the same page again, as its back or another band, so the copies are kept
  // and nothing is fetched.
  if (start == pageStart_) return;
  pageStart_ = nextPosition_ = start;
  page_.clear();
}

const PrintRecordSource::Record* PrintRecordSource::at(std::size_t index) {
  // Fetches only what is still lacking up to the index. A null answer means that the records ran
  // out or a fetch failed; fetchFailed_ tells which.
  while (page_.size() <= index) {
    bool fetched = false;
    do {
      ++fetches_;
      // The position advances past deleted rows too. If 5 is deleted, the record at 4 stores 5 as
      // its next position and the one at 6 stores 7, so a later page never returns to a row
      // already passed.
      fetched = table_.gotoRecord(nextPosition_++) != 0;
    } while (fetched && table_.record().rowDeleted());
    if (!fetched) {
      if (table_.fetchFailed()) fetchFailed_ = true;
      return nullptr;
    }
    page_.push_back({table_.record(), descriptor_.currentTemplateNumber(), table_.recordKey(), table_.readVersion(),
                     nextPosition_});
  }
  return &page_[index];
}

void PrintRecordSource::makeCurrent(const Record& record) {
  // The cursor is bound to the buffer: its bytes are copied, it stays where it is.
  table_.setRecord(record.values);
  // The template number belongs to the record as much as its values do: after a read-ahead, the
  // descriptor may still hold that of a later record.
  descriptor_.setCurrentTemplateNumber(record.templateNumber);
}

PageRenderer::PageRenderer(BadgeDescriptor& descriptor, BadgeTable& table, const MergeTexts& merge)
    : descriptor_(descriptor),
      table_(table),
      merge_(merge),
      record_(std::make_unique<dbBadgeRecord>(descriptor, table, merge)),
      records_(table, descriptor) {}

// dbBadgeRecord is a complete type here, as the deletion through record_ requires.
PageRenderer::~PageRenderer() = default;

void PageRenderer::drawHeaderFooter(zDisplay& display, bool header) {
  const zString& text = header ? layout_.headerText : layout_.footerText;
  const std::vector<zString> lines =
      page::headerFooterLines(text, state_.pageNumber, state_.pageCount, page::headerFooterDate());
  if (lines.empty()) return;
  const RgbColor colour = header ? layout_.headerColour : layout_.footerColour;
  DisplayLock lock(display);
  DisplayStateScope restore(display);
  display.setPen(PenStyle::Solid, {colour.red, colour.green, colour.blue, 0});
  display.setTransparentBackground(true);
  const std::unique_ptr<DisplayFont> font = printerFont(display, header ? layout_.headerFont : layout_.footerFont);
  display.selectFont(font.get());
  // Measured after the font is selected; before that the metrics would be those of another font.
  const int32_t lineHeight = display.textMetrics().height;
  int32_t y = header ? layout_.headerY : layout_.footerY;
  for (const zString& line : lines) {
    display.textOut((layout_.pageWidth - display.textExtent(line).cx) / 2, y, line);
    y += lineHeight;
  }
  // The font is deselected while it still exists, as its owner destroys it on return.
  display.selectFont(nullptr);
}

void PageRenderer::drawCropMarks(zDisplay& display, int32_t row, int32_t column) {
  DisplayLock lock(display);
  DisplayStateScope restore(display);
  display.setPen(PenStyle::Solid, {0, 0, 0, 0});
  // The segments are relative to the cell's corner, so printPage must have moved the origin there.
  for (const PageLine& line : page::cropMarks(layout_, row, column, state_.printSide)) {
    display.moveTo(line.from);
    display.lineTo(line.to);
  }
}

bool PageRenderer::takeNextRecord() {
  // The index advances only on success. The position counter follows the record taken, not the
  // furthest one fetched, so it stays right when records are served from the copies.
  const PrintRecordSource::Record* record = records_.at(pageRecord_);
  if (!record) {
    if (records_.fetchFailed()) state_.fetchFailed = true;
    return false;
  }
  ++pageRecord_;
  records_.makeCurrent(*record);
  state_.positionCounter = record->nextPosition;
  return true;
}

void PageRenderer::drawRecordBadge(zDisplay& display, DisplayPoint topLeft) {
  Card* card = descriptor_.designByIndex(descriptor_.currentDesignIndex());
  if (!card) return;
  // The view only points to this local object, which must live until drawBadge returns.
  const LoadedBadge printed = loadBadge(*card, state_.printSide, record_.get(), display);
  BadgeView view;
  view.side = state_.printSide;
  view.topLeft = topLeft;
  view.loaded = &printed;
  view.mode = kBadgeView;
  drawBadge(*card, display, view);
}

bool PageRenderer::printCell(zDisplay& display) {
  const DisplayPoint cellOrigin = display.origin();
  bool pageGoesOn = true;
  // In a two-sided run the stripe is encoded with the front alone; a run of backs only encodes it
  // there, so that it is not left out.
  if (layout_.magneticEncoding && (state_.printSide == 0 || !layout_.printFronts)) {
    magneticRefusal_ = MagneticOutput(descriptor_.magnetic(), merge_)
                           .encode(display, layout_.encodeOnly != 0);
    // A refusal leaves the badge undrawn, ends the page through the false answer and, by this
    // result, keeps the run from going on to further records.
    state_.magneticResult = magneticRefusal_ ? 1 : 0;
    pageGoesOn = !magneticRefusal_;
  }
  if (pageGoesOn && !layout_.encodeOnly && !layout_.noPrint) drawRecordBadge(display, cellOrigin);
  return pageGoesOn;
}

void PageRenderer::readAheadPhotos(PhotoReadAhead& readAhead, const DisplayRect& band) {
  int32_t badges = 0;
  for (int32_t i = 0; i < layout_.rows; ++i)
    for (int32_t j = 0; j < layout_.columns; ++j)
      if (page::cellWithinRun(state_, i * layout_.columns + j + 1) &&
          page::cellMeetsBand(page::cellRect(layout_, i, j, state_.printSide), band))
        ++badges;
  for (int32_t n = 0; n < badges && takeNextRecord(); ++n) {
    if (Card* card = descriptor_.designByIndex(descriptor_.currentDesignIndex())) {
      card->readAheadPhotos(readAhead, state_.printSide, record_.get());
    }
  }
  // The page takes the same records again, from their copies, as it draws them.
  pageRecord_ = 0;
  // Without this rewind the cells would take records from after the ones just read ahead.
  state_.positionCounter = state_.pageStartPosition;
}

void PageRenderer::printPage(zDisplay& display, const DisplayRect& band) {
  state_.positionCounter = state_.pageStartPosition;
  // A new run may start at the same position as the last one, and startPage would then keep the
  // old copies. Page 1 therefore reads its records afresh.
  if (state_.pageNumber == 1) records_.forget();
  records_.startPage(state_.pageStartPosition);
  pageRecord_ = 0;
  state_.magneticResult = 0;
  if (!layout_.encodeOnly && !layout_.noPrint) {
    drawHeaderFooter(display, true);
    drawHeaderFooter(display, false);
  }
  PhotoReadAhead readAhead;
  if (state_.fetchMode == 1 && !layout_.encodeOnly && !layout_.noPrint) readAheadPhotos(readAhead, band);
  bool done = false;
  for (int32_t i = 0; i < layout_.rows && !done; ++i) {
    for (int32_t j = 0; j < layout_.columns && !done; ++j) {
      const DisplayRect cell = page::cellRect(layout_, i, j, state_.printSide);
      // Crop marks and badge both take their place from this origin. The marks come before the
      // test below, so cells without a badge get them too, up to the point where the page ends
      // early.
      display.setOrigin({cell.left, cell.top});
      if (layout_.cropMarks) drawCropMarks(display, i, j);
      // Cells count from 1, row by row: with 4 columns, row 1, column 2 is cell 7.
      const int32_t number = i * layout_.columns + j + 1;
      if (!page::cellWithinRun(state_, number) || !page::cellMeetsBand(cell, band)) continue;
      if (state_.fetchMode == 1 && !takeNextRecord()) {
        // Set for a failed fetch as well; takeNextRecord has then also set fetchFailed. Either
        // flag stops morePages.
        state_.outOfRecords = true;
        done = true;
        break;
      }
      if (state_.fetchMode == 1) {
        // takeNextRecord has already moved the index on, hence the minus one. The copy exists, so
        // this neither fetches nor answers null.
        const PrintRecordSource::Record& record = *records_.at(pageRecord_ - 1);
        printed_[record.key] = record.version;
      } else {
        printed_[table_.recordKey()] = table_.readVersion();
      }
      if (!printCell(display)) done = true;
      // Without fetching there is a single badge, so the first cell that takes it ends the page.
      if (state_.fetchMode == 0) done = true;
    }
  }
  display.setOrigin({0, 0});
}

bool PageRenderer::morePages() { return page::morePages(layout_, state_); }

void PageRenderer::endRun() {
  // Fetching moved the table's cursor, so it goes back to the record saved for the run, or the
  // whole table is selected when that record can't be reached.
  if (state_.fetchMode == 1 && !table_.gotoRecord(state_.savedRecordNumber)) table_.selectAll();
  state_.pageNumber = 1;
  // The flags are cleared here, so a caller that wants to know how the run ended must read them
  // first.
  state_.outOfRecords = state_.fetchFailed = false;
}
