// The page geometry of the print dialog without its widgets: what fits on
// the printer's page, centring, the default layout, the checks a layout
// must pass before it prints, and how many pages a run takes.
#pragma once

#include "print/PrintLayout.h"

#include <cstdint>
#include <functional>
#include <optional>

// What a printer tells about its page, in thousandths of an inch.
struct PrinterPage {
  int32_t offsetX = 0, offsetY = 0;  // the printable area's corner
  int32_t physicalWidth = 0, physicalHeight = 0;
  int32_t printableWidth = 0, printableHeight = 0;
  bool operator==(const PrinterPage&) const = default;
};

// Lines of a header or footer text: 1 plus the '|' not escaped by '\';
// 0 for an empty text.
int32_t headerFooterLineCount(const zString& text);

// Float to int32 toward zero, held to the int32 range (NaN gives 0), so that
// a zero-sized badge or a huge typed value never overflows.
int32_t truncToInt32(double value);

class PrintGeometry {
 public:
  PrintLayout layout;

  // Inches, from the printer.
  float offsetX = 0, offsetY = 0;
  float printableWidth = 0, printableHeight = 0;
  float physicalWidth = 0, physicalHeight = 0;
  float badgeWidth = 0, badgeHeight = 0;
  // Design sizes in 1/100 inch: the current design's and the largest of
  // the selection (0 x 0 until measured).
  int32_t currentWidth = 0, currentHeight = 0;
  int32_t largestWidth = 0, largestHeight = 0;
  int32_t maxColumns = 0, maxRows = 0, minColumns = 0, minRows = 0;
  float headerHeight = 0, footerHeight = 0;
  // Height of one header (footer) line on the printer, 1/1000 inch.
  int32_t headerLineHeight = 0, footerLineHeight = 0;
  bool rowsSetByUser = false, columnsSetByUser = false;
  bool notYetInitialised = true;

  // The geometry computation; `reset` starts from the printable area's
  // corner with no gaps and the largest grid that fits.
  void compute(const PrinterPage& page, bool reset);
  void centreHorizontally(const PrinterPage& page);
  void centreVertically(const PrinterPage& page);
  // No gaps, margins at least the unprintable edges, the largest grid that
  // fits, centred both ways.
  void applyDefaultLayout(const PrinterPage& page);
  // After a change of printer or orientation: a layout that no longer fits
  // the page (its margins outside the printable area, or the grid beyond
  // it) becomes the default layout of the new page; one that fits stays.
  void fitToPage(const PrinterPage& page);
  // Whether a header or footer line falls on the badge grid (the bands as
  // the computation measured them).
  bool headerOrFooterOverlapsBadges() const;
  // After the header or footer changed: a grid the lines now fall on is
  // centred again below the header and above the footer, unless the user
  // typed its rows; then the check before printing asks.
  void makeRoomForHeaderFooter(const PrinterPage& page);

  // The checks of Close and Print, in order. `question` asks whether to go
  // on with the values (true = Yes); `error` tells a fault that fails. Every
  // check runs after a Yes, so a grid without rows or columns never passes.
  bool validate(const std::function<bool(int textId)>& question,
                const std::function<void(int textId)>& error) const;

 private:
  bool fitsHorizontally() const;
  bool fitsVertically() const;
};

// Pages of a run: the first page holds `firstCapacity` badges, later
// pages `laterCapacity`; `pageCount` counts printed pages (two a sheet
// when fronts and backs alternate).
struct RunPlan {
  int32_t firstCapacity = 0, laterCapacity = 0;
  int32_t pageCount = 0;
};
// The plan for `count` badges (-1: the current badge alone); nothing when
// the layout has no usable grid.
std::optional<RunPlan> planRun(const PrintLayout& layout, int64_t count);
