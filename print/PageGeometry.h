// Page geometry of a print run as plain values: where each badge cell stands
// on the page (backs mirrored when asked), the crop-mark segments at the
// outer edges of the grid, the header and footer lines, which cells take a
// badge, and the step from one printed page to the next. Nothing here draws:
// the page renderer of a print run and the print dialog's preview both lay
// pages out with it and differ only in the display they draw on.
//
// Every length is in device units of the printer (of the preview's
// drawing, for the preview).
#pragma once

#include "design/myFontSpec.h"
#include "foundation/ObjectStream.h"
#include "platform/framework/display/Display.h"
#include "platform/framework/zString.h"
#include "print/PrintRunGeometry.h"

#include <cstdint>
#include <functional>
#include <vector>

struct PageLayout {
  int32_t originX = 0, originY = 0;  // left and top margins minus the printing offset
  int32_t badgeWidth = 0, badgeHeight = 0;
  int32_t horizontalGap = 0, verticalGap = 0;
  int32_t cropLengthX = 0, cropLengthY = 0;  // 0.25 inch each
  int32_t cropOffsetX = 0, cropOffsetY = 0;  // 0.1 inch each: badge edge to the mark's start
  int32_t pageWidth = 0, pageHeight = 0;     // physical page
  int32_t printOffsetX = 0, printOffsetY = 0;
  int32_t columns = 0, rows = 0;
  int32_t firstPosition = 0;  // 1-based cell of the first badge, counted row by row
  int32_t cropMarks = 0;
  int32_t firstPositionOnPageOneOnly = 0;
  int32_t magneticEncoding = 0;  // encode (and print, unless encodeOnly)
  int32_t encodeOnly = 0;
  int32_t noPrint = 0;
  int32_t printFronts = 0, printBacks = 0, mirrorBacks = 0;
  int32_t headerY = 0;  // device y of the first header line
  int32_t footerY = 0;  // device y of the top of the footer block
  zString headerText, footerText;
  myFontSpec headerFont, footerFont;
  RgbColor headerColour, footerColour;

  // Crop-mark lengths and offsets for a printer of this resolution.
  void setCropMarkMeasures(int32_t pixelsPerInchX, int32_t pixelsPerInchY);
};

// The state of one print run, set up by the print command and advanced page
// by page.
struct PrintState {
  int32_t fetchMode = 0;        // 1: the selection's records one by one; 0: the current record only
  int32_t remainingCount = 0;   // badges still to print; -1 for the current record only
  int32_t pageCount = 0;        // for the page-count code of header and footer lines
  int64_t savedRecordNumber = 0;
  int64_t positionCounter = 0;  // selection position of the next record to fetch
  int64_t pageStartPosition = 0;
  int32_t printSide = 0;        // 0 front, 1 back
  int32_t pageNumber = 1;
  int32_t firstPosition = 1;    // of the current page
  int32_t firstPageCapacity = 0;
  int32_t laterPageCapacity = 0;
  int32_t magneticResult = 0;   // of the last encoded cell; 0 success
  // Set when a fetch found no record: the selection holds fewer records
  // than the count, so later pages would come out blank.
  bool outOfRecords = false;
  // Set when a fetch failed on a driver error (a lost server): the run
  // ends as failed, not as complete.
  bool fetchFailed = false;
};

// A straight line, in cell-relative coordinates for crop marks.
struct PageLine {
  DisplayPoint from, to;
  bool operator==(const PageLine&) const = default;
};

namespace page {

// How a display measures: thousandths of an inch to device units on each
// axis, and its resolution in pixels per inch.
struct DeviceScale {
  std::function<int32_t(int32_t thousandths)> x, y;
  int32_t pixelsPerInchX = 0, pixelsPerInchY = 0;
};

// The layout of the print dialog's geometry on a page with the printer's
// `page` measures, in device units of `scale`.
PageLayout layoutOf(const PrintGeometry& geometry, const PrinterPage& page, const DeviceScale& scale);

// The cell at row i, column j (from 0), on the given side: its rectangle on
// the page. On a back side with mirrored backs column 0 stands at the right.
DisplayRect cellRect(const PageLayout& layout, int32_t row, int32_t column, int32_t printSide);

// The crop marks of the cell at row i, column j on the given side, relative
// to the cell's top-left corner: marks stand only on the grid's outer edges
// (on a mirrored back column 0 is the right edge).
std::vector<PageLine> cropMarks(const PageLayout& layout, int32_t row, int32_t column, int32_t printSide);

// Whether cell `number` (1-based) gets a badge by position: it must not lie
// before the page's first position, and the badges left must reach it.
bool cellWithinRun(const PrintState& state, int32_t number);

// Whether a cell meets the band being printed; an all-zero band (a page
// printed without bands) meets every cell.
bool cellMeetsBand(const DisplayRect& cell, const DisplayRect& band);

// The lines of a header or footer text: '\' takes the next character
// literally, '#' is the page number, '^' the page count, '@' the date text,
// '|' ends a line. An empty text has no lines.
std::vector<zString> headerFooterLines(const zString& text, int32_t pageNumber, int32_t pageCount,
                                       const zString& dateText);
// Today's local date as header and footer lines show it: MM/DD/YY.
zString headerFooterDate();

// The step after a printed page: answers true when another page follows
// (a back after a front, or the next front while badges remain, records
// remain and the magnetic encoding and the fetches succeeded); false ends
// the run and makes the page number 1 again.
bool morePages(const PageLayout& layout, PrintState& state);

}  // namespace page
