// The print run: one page each time the message loop is idle, with a
// progress window whose Cancel ends the run. Nothing waits for it; the
// user goes on working while pages print. The run tells how it ended: only
// a completed run clears the Changed flags and is logged as completed.
#pragma once

#include "platform/framework/Dialog.h"
#include "platform/framework/Idle.h"
#include "platform/framework/display/Display.h"
#include "resources/Ids.h"

#include <functional>
#include <memory>
#include <string>

class BadgeDescriptor;
class BadgeTable;
class MergeTexts;
class PageRenderer;
class PrintDialog;
struct PageLayout;
struct StreamSize;

// "Printing Badges . . . ." with the page number and Cancel.
class PrintProgressDialog : public fw::Dialog {
 public:
  static constexpr int kTemplate = ids::dlg::kPrintProgress;
  static constexpr int kPageText = ids::ctl::PrintProgress::kPageText, kBandText = ids::ctl::PrintProgress::kBandText;
  explicit PrintProgressDialog(QWidget* owner);
  void showPageNumber(int n);
  void showBandNumber(int n);
  void onButton(int id) override;
  std::function<void()> cancel;
};

// What the run asks of the page renderer and of the program around it.
struct PrintRunHooks {
  // One page on the printer display (band all zero: the whole page).
  std::function<void(zDisplay& printer, const DisplayRect& band)> printPage;
  // After each page: whether another follows.
  std::function<bool()> morePages;
  // After the last page: whether the run stopped on an error (a magnetic
  // stripe that could not be encoded) rather than completing.
  std::function<bool()> stoppedByError;
  // The end: `completed` clears the Changed flags.
  std::function<void(bool completed)> afterPrinting;
  // Activity-log events.
  std::function<void(int event)> log;
  // Told true when the run starts and false when it has ended.
  std::function<void(bool running)> running;
};

class BadgePrintJob {
 public:
  enum class End { kCompleted, kCanceled, kFailed };
  static constexpr int kPrintCanceled = 47, kPrintCompleted = 48;

  // The job owns the printer display and deletes itself when it ends.
  static BadgePrintJob* start(std::unique_ptr<PrinterDisplay> printer, PrintRunHooks hooks,
                              const std::string& documentName, QWidget* owner);
  // Cancel: the run ends at the next idle step.
  void abort() { cancelled_ = true; }
  PrintProgressDialog& progress() const { return *progress_; }
  int pageNumber() const { return page_; }

 private:
  BadgePrintJob(std::unique_ptr<PrinterDisplay> printer, PrintRunHooks hooks, QWidget* owner);
  ~BadgePrintJob();
  bool begin(const std::string& documentName);
  void step();
  void finish(End end);
  void spoolerError();
  // Tells why the document failed: the PDF file's reason, or the spooler's.
  void showFailure();

  std::unique_ptr<PrinterDisplay> printer_;
  PrintRunHooks hooks_;
  std::unique_ptr<PrintProgressDialog> progress_;
  fw::IdleId idle_ = 0;
  int page_ = 0;
  bool cancelled_ = false;
};

// The dialog's layout in device units of its printer, as the renderer prints it.
void toPageLayout(const PrintDialog& dialog, PageLayout& out);

// The end of the run that `renderer` printed: a completed run clears the
// Changed flags of what it printed (with a progress box for more than a few
// records); the record that was current before the run is current again,
// and the view is refreshed.
void endBadgePrinting(PageRenderer& renderer, bool completed, const std::function<void()>& refreshView);

// What the print command of the view hands to a run.
struct PrintCommandHooks {
  // Activity-log events (44 Print Badge, 45 Print Selected Badges, 47, 48).
  std::function<void(int event)> log;
  // The view's "print job running" flag: true from the start of a run to
  // its end, while the view and the record commands must leave the pane
  // and the current record alone.
  std::function<void(bool running)> jobRunning;
  // Draws the view anew at the end of a run.
  std::function<void()> refreshView;
  // The folder where the last PDF went (empty: none yet) and keeping the
  // new one for the next Print to File.
  std::function<std::string()> pdfFolder;
  std::function<void(const std::string& folder)> keepPdfFolder;
  // A text in the status bar: where a PDF went.
  std::function<void(const zString& text)> showStatus;
  // Whether the user may replace an existing layout file.
  std::function<bool()> supervisor;
  // The PDF file printer's page and unprintable edges.
  PrinterSettings pdfPrinter{.name = kPdfPrinterName};
  // The document name (the program's name).
  std::string documentName = "vellacard";
};

// The print command: runs the "Badge Printing" dialog with the current
// design's size and, when the user presses Print, starts the run on a page
// renderer of its own. True when a run started (it goes on in idle steps).
bool startBadgePrinting(QWidget* parent, StreamSize designSize, BadgeDescriptor& descriptor, BadgeTable& table,
                        const MergeTexts& merge, const PrintCommandHooks& hooks);
