/*
 * Takes the user through the print dialog and starts the badge print job from the choices made
 * there. They reach the pane in two forms: toPageLayout turns the dialog's inches into printer
 * pixels for pane.pageLayout(), and startBadgePrinting fills pane.printState() with the counters
 * planRun worked out. The job then works through hooks that call back into the pane, so both must
 * be filled before BadgePrintJob::start.
 */
#include "database/dbData.h"
#include "platform/framework/CommonDialogs.h"
#include "platform/framework/Resources.h"
#include "print/PageGeometry.h"
#include "print/ui/BadgePagePane.h"
#include "print/ui/PrintDialog.h"
#include "print/ui/PrintRun.h"

namespace {

constexpr int kPrintBadge = 44, kPrintSelected = 45;
constexpr int kPrintToFileTitle = 25503, kPdfFilter = 25504;

// The product is formed in double, not float: 0.5 inch gives 500, 1.25 inches give 1250.
int32_t thousandths(float inches) { return truncToInt32(double{inches} * 1000.0); }

}  // namespace

void toPageLayout(const PrintDialog& dialog, PageLayout& out) {
  const PrintGeometry& g = dialog.geometry();
  const PrintLayout& l = g.layout;
  const PrinterDisplay& printer = dialog.printer();
  const PrinterPage page = dialog.printerPage();
  auto x = [&printer](int32_t fine) { return printer.fineToPixelsX(fine); };
  auto y = [&printer](int32_t fine) { return printer.fineToPixelsY(fine); };
  // The printer page's offset comes off the margin while both are still thousandths of an inch: a
  // 0.5 inch margin with an offset of 170 leaves 330 to convert to pixels.
  out.originX = x(thousandths(l.leftMargin) - page.offsetX);
  out.originY = y(thousandths(l.topMargin) - page.offsetY);
  out.horizontalGap = x(thousandths(l.horizontalGap));
  out.verticalGap = y(thousandths(l.verticalGap));
  out.badgeWidth = x(thousandths(g.badgeWidth));
  out.badgeHeight = y(thousandths(g.badgeHeight));
  out.pageWidth = x(thousandths(g.physicalWidth));
  out.pageHeight = y(thousandths(g.physicalHeight));
  out.printOffsetX = x(thousandths(g.offsetX));
  out.printOffsetY = y(thousandths(g.offsetY));
  out.columns = l.columns;
  out.rows = l.rows;
  out.firstPosition = l.firstPosition;
  out.setCropMarkMeasures(printer.pixelsPerInchX(), printer.pixelsPerInchY());
  out.cropMarks = l.cropMarks;
  out.firstPositionOnPageOneOnly = l.firstPositionOnPageOneOnly;
  out.magneticEncoding = l.magneticMode == PrintLayout::kEncodeAndPrint || l.magneticMode == PrintLayout::kEncodeOnly;
  out.encodeOnly = l.magneticMode == PrintLayout::kEncodeOnly;
  out.noPrint = l.sidesMode == 322;
  // kAlternatePages sets both printFronts and printBacks, so one flag alone does not tell a
  // one-sided run.
  out.printFronts = l.backArrangement == PrintLayout::kFrontsOnly || l.backArrangement == PrintLayout::kAlternatePages;
  out.printBacks = l.backArrangement == PrintLayout::kBacksOnly || l.backArrangement == PrintLayout::kAlternatePages;
  out.mirrorBacks = l.mirrorBacks;
  out.headerY = y(thousandths(g.offsetY) - page.offsetY);
  // The sum is made in inches and turned into thousandths once: printableHeight 10.5, offsetY 0.25
  // and footerHeight 0.5 give 10250, from which page.offsetY is then taken.
  out.footerY = y(thousandths(g.printableHeight + g.offsetY - g.footerHeight) - page.offsetY);
  out.headerText = l.headerText;
  out.footerText = l.footerText;
  out.headerFont = l.headerFont;
  out.footerFont = l.footerFont;
  out.headerColour = l.headerColour;
  out.footerColour = l.footerColour;
}

bool startBadgePrinting(QWidget* parent, BadgePagePane& pane, StreamSize designSize, dbData& database,
                        const PrintCommandHooks& hooks) {
  PrintDialog dialog(parent, database, designSize, {hooks.pdfPrinter, hooks.supervisor});
  if (!dialog.constructed()) return false;
  dialog.run();
  if (!dialog.accepted()) return false;
  dialog.hide();

  const PrintLayout& layout = dialog.layout();
  const bool current = layout.selection == PrintLayout::kCurrentBadge;
  // A run of the current badge passes -1 in place of a count, here and in remainingCount below.
  const auto plan = planRun(layout, current ? -1 : database.selectionCount);
  if (!plan) return false;  // the checks keep such a layout from Print
  if (dialog.printer().deviceName() == kPdfPrinterName) {
    zString file;
    if (!fw::getSaveFileName(parent, fw::loadString(kPrintToFileTitle), fw::loadString(kPdfFilter), {}, file) ||
        file.empty())
      return false;
    dialog.printer().setOutputFile(file);
  }

  // The pane is untouched up to here, so a cancelled dialog or file choice leaves its last state
  // as it was. The fresh PrintState also resets magneticResult, which the stoppedByError hook
  // reads.
  PrintState& state = pane.printState();
  state = PrintState{};
  state.savedRecordNumber = database.currentRecord;
  state.positionCounter = 1;
  state.pageStartPosition = 1;
  PageLayout& pageLayout = pane.pageLayout();
  toPageLayout(dialog, pageLayout);
  state.firstPosition = layout.firstPosition;
  state.firstPageCapacity = plan->firstCapacity;
  state.laterPageCapacity = plan->laterCapacity;
  // Reads printFronts, so toPageLayout must have run. With both sides wanted the run opens on side
  // 0, the fronts.
  state.printSide = pageLayout.printFronts ? 0 : 1;
  state.fetchMode = current ? 0 : 1;
  state.remainingCount = current ? -1 : static_cast<int32_t>(database.selectionCount);
  state.pageCount = plan->pageCount;
  if (hooks.log) hooks.log(current ? kPrintBadge : kPrintSelected);

  // The lambdas hold the pane by reference, so it must live as long as the job may call them. They
  // capture nothing of dialog or layout, which end with this function.
  PrintRunHooks run;
  run.printPage = [&pane](zDisplay& printer, const DisplayRect& band) { pane.printPage(printer, band); };
  run.morePages = [&pane] { return pane.morePages() != 0; };
  run.stoppedByError = [&pane] { return pane.printState().magneticResult != 0; };
  run.afterPrinting = [&pane](bool completed) { pane.afterPrinting(completed); };
  run.log = hooks.log;
  run.running = hooks.jobRunning;
  return BadgePrintJob::start(dialog.takePrinter(), std::move(run), hooks.documentName, parent) != nullptr;
}
