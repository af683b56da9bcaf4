#include "database/BadgeDescriptor.h"
#include "database/BadgeTable.h"
#include "foundation/MessageDialog.h"
#include "foundation/ProgressBox.h"
#include "foundation/TextFill.h"
#include "platform/framework/CommonDialogs.h"
#include "platform/framework/Resources.h"
#include "print/PageGeometry.h"
#include "print/PageRenderer.h"
#include "windows/print/PrintDialog.h"
#include "windows/print/PrintRun.h"
#include "resources/Ids.h"

#include <QStandardPaths>

#include <filesystem>
#include <optional>

namespace {

constexpr int kPrintBadge = 44, kPrintSelected = 45;
using ids::str::kPrintToFileTitle, ids::str::kPdfFilter, ids::str::kPdfWrittenTo, ids::str::kClearingChanged;
// More records than this show a progress box while their flags are cleared.
constexpr int64_t kQuietClearLimit = 6;

// Only records still stored as they were printed lose their flag: one
// another workstation changed meanwhile is printed again by the next run.
// The printed records are found by key, not by walking the selection again.
void clearChangedFlags(const BadgeDescriptor& descriptor, BadgeTable& table, int32_t fetchMode,
                       const std::unordered_map<int64_t, uint64_t>& printed) {
  if (descriptor.specialColumnCount() != 4) return;
  if (fetchMode == 0) {
    const auto found = printed.find(table.recordKey());
    if (found != printed.end()) table.clearChangedFlagAsRead(found->second);
    return;
  }
  const auto count = static_cast<int64_t>(printed.size());
  std::unique_ptr<ProgressBox> box;
  if (count > kQuietClearLimit) box = openProgressBox(kClearingChanged);
  // One transaction: a failed commit leaves every flag for the next run.
  const bool batch = table.beginBatch();
  int64_t n = 0;
  for (const auto& [key, version] : printed) {
    if (box) box->setPercent(static_cast<int>(100 * ++n / count));
    table.clearChangedFlagAsRead(key, version);
  }
  if (batch) table.endBatch();
}

}  // namespace

void toPageLayout(const PrintDialog& dialog, PageLayout& out) {
  const PrinterDisplay& printer = dialog.printer();
  page::DeviceScale scale;
  scale.x = [&printer](int32_t fine) { return printer.fineToPixelsX(fine); };
  scale.y = [&printer](int32_t fine) { return printer.fineToPixelsY(fine); };
  scale.pixelsPerInchX = printer.pixelsPerInchX();
  scale.pixelsPerInchY = printer.pixelsPerInchY();
  out = page::layoutOf(dialog.geometry(), dialog.printerPage(), scale);
}

void endBadgePrinting(PageRenderer& renderer, bool completed, const std::function<void()>& refreshView) {
  if (completed) clearChangedFlags(renderer.descriptor(), renderer.table(), renderer.state().fetchMode, renderer.printedVersions());
  renderer.endRun();
  if (refreshView) refreshView();
}

bool startBadgePrinting(QWidget* parent, StreamSize designSize, BadgeDescriptor& descriptor, BadgeTable& table,
                        const MergeTexts& merge, const PrintCommandHooks& hooks) {
  PrintDialog dialog(parent, descriptor, table, designSize, {hooks.pdfPrinter, hooks.supervisor});
  if (!dialog.constructed()) return false;
  dialog.run();
  if (!dialog.accepted()) return false;
  dialog.hide();

  const PrintLayout& layout = dialog.layout();
  const bool current = layout.selection == PrintLayout::kCurrentBadge;
  const auto plan = planRun(layout, current ? -1 : table.selectionCount());
  if (!plan) return false;  // the checks keep such a layout from Print
  zString pdfFile;
  if (dialog.printer().deviceName() == kPdfPrinterName) {
    // Where the last PDF went, else the user's documents.
    zString folder = hooks.pdfFolder ? hooks.pdfFolder() : std::string();
    if (folder.empty()) folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
    // No question of its own follows: the dialog asks before an old PDF is replaced.
    if (!fw::getSaveFileName(parent, fw::loadString(kPrintToFileTitle), fw::loadString(kPdfFilter), folder, pdfFile,
                             true) ||
        pdfFile.empty())
      return false;
    if (hooks.keepPdfFolder) hooks.keepPdfFolder(std::filesystem::path(pdfFile).parent_path().string());
    dialog.printer().setOutputFile(pdfFile);
  }

  auto renderer = std::make_shared<PageRenderer>(descriptor, table, merge);
  PrintState& state = renderer->state();
  state.savedRecordNumber = table.currentRecord();
  state.positionCounter = 1;
  state.pageStartPosition = 1;
  PageLayout& pageLayout = renderer->layout();
  toPageLayout(dialog, pageLayout);
  state.firstPosition = layout.firstPosition;
  state.firstPageCapacity = plan->firstCapacity;
  state.laterPageCapacity = plan->laterCapacity;
  state.printSide = pageLayout.printFronts ? 0 : 1;
  state.fetchMode = current ? 0 : 1;
  state.remainingCount = current ? -1 : static_cast<int32_t>(table.selectionCount());
  state.pageCount = plan->pageCount;
  if (hooks.log) hooks.log(current ? kPrintBadge : kPrintSelected);

  PrintRunHooks run;
  run.printPage = [renderer](zDisplay& printer, const DisplayRect& band) {
    renderer->printPage(printer, band);
    if (const std::optional<MagneticRefusal> refusal = renderer->takeMagneticRefusal())
      showMessage(ids::str::kWarningHeader, refusal->text(), ids::help::kMagneticStripeData, MessageStyle::kQuestionOk);
  };
  run.morePages = [renderer] { return renderer->morePages(); };
  run.stoppedByError = [renderer] { return renderer->stoppedByError(); };
  run.afterPrinting = [renderer, refresh = hooks.refreshView, showStatus = hooks.showStatus, pdfFile](bool completed) {
    endBadgePrinting(*renderer, completed, refresh);
    // The status bar names only a file written whole: a failed run takes
    // back what an earlier run said there.
    if (!pdfFile.empty() && showStatus) showStatus(completed ? fillText(fw::loadString(kPdfWrittenTo), {pdfFile}) : zString());
  };
  run.log = hooks.log;
  run.running = hooks.jobRunning;
  return BadgePrintJob::start(dialog.takePrinter(), std::move(run), hooks.documentName, parent) != nullptr;
}
