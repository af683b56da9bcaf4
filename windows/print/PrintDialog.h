// The "Badge Printing" window: the printer (a CUPS queue or the PDF file
// printer), which badges, copies and orientation, and the page layout with
// its checks. Close keeps the layout as the database's default; Print also
// sets the accepted flag, after which the caller starts the run.
#pragma once

#include "platform/framework/Dialog.h"
#include "platform/framework/display/Display.h"
#include "print/PrintRunGeometry.h"

#include <functional>
#include <memory>

class BadgeDescriptor;
class BadgeTable;
class PagePreviewPane;
class MeasureEdit;

struct PrintDialogOptions {
  // The PDF file printer's page and unprintable edges.
  PrinterSettings pdfPrinter{.name = kPdfPrinterName};
  // Whether the user may replace an existing layout file.
  std::function<bool()> supervisor;
};

class PrintDialog : public fw::Dialog {
 public:
  enum : int { kSheetTemplate = 2400, kTabs = 100, kClose = 1, kCancel = 2, kPrint = 6, kHelp = 9 };

  // `designSize` is the current design's size in 1/100 inch; `table` counts
  // the selected records of each design.
  PrintDialog(QWidget* parent, const BadgeDescriptor& descriptor, BadgeTable& table, StreamSize designSize,
              PrintDialogOptions options = {});
  ~PrintDialog() override;

  // False when no printer could be set up (the dialog must not run).
  bool constructed() const { return printer_ != nullptr; }
  bool accepted() const { return accepted_; }
  const PrintGeometry& geometry() const { return geometry_; }
  PrintGeometry& geometry() { return geometry_; }
  const PrintLayout& layout() const { return geometry_.layout; }
  PrinterDisplay& printer() const { return *printer_; }
  // The run takes the printer display over.
  std::unique_ptr<PrinterDisplay> takePrinter() { return std::move(printer_); }
  PrinterPage printerPage() const;
  fw::Dialog* page(int index) const;
  PagePreviewPane* preview() const { return preview_; }

  void onButton(int id) override;
  // A command of the sheet or one of its pages.
  void command(int id);

  // The geometry computation: printer metrics, what fits, the controls
  // that follow from it, the preview and the page information.
  void computeGeometry(bool reset, bool noRepaint = false);
  bool validate();
  void loadControls();
  void storeControls() override;

  bool loadLayout(const std::optional<std::string>& path);
  bool saveLayout(const std::optional<std::string>& path);

 private:
  void usePrinter(const std::string& name);
  void measureHeaderFooter();
  void refreshFirstPositionList();
  void refreshPageInformation();
  void refreshSelection();
  void chooseSelection(int id);
  // The size of every design the selection uses; true when cancelled.
  bool checkBadgeSizes();
  void centre(bool horizontally);
  void applyDefaultLayout();
  void editChanged(int id);
  void afterLayoutLoaded();
  // After the printer's page changed from `before`: a layout that no
  // longer fits becomes the new page's default layout.
  void fitToNewPage(const PrinterPage& before);
  void keepHeaderFooterClear();
  void setBackArrangement(int id);
  void setSidesMode(int id);

  const BadgeDescriptor& descriptor_;
  BadgeTable& table_;
  PrintDialogOptions options_;
  PrintGeometry geometry_;
  std::unique_ptr<PrinterDisplay> printer_;
  fw::Dialog* general_ = nullptr;
  fw::Dialog* layoutPage_ = nullptr;
  fw::Dialog* information_ = nullptr;
  PagePreviewPane* preview_ = nullptr;
  MeasureEdit* margins_[4] = {};
  bool busy_ = false;
  bool accepted_ = false;
  bool fixedDesign_ = false;
  bool sizesMeasured_ = false;
  bool sizesVary_ = false;
  int32_t designsExamined_ = 0;
};
