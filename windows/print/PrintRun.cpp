#include "windows/print/PrintRun.h"

#include "foundation/MessageDialog.h"
#include "foundation/TextFill.h"
#include "platform/framework/Resources.h"
#include "platform/codepage/Cp1252.h"
#include "resources/Ids.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <string>

namespace {

using ids::str::kSpoolerErrorHeader, ids::str::kSpoolerOutOfDisk, ids::str::kErrorHeader, ids::str::kFileNotWritten;

void showNumber(fw::Dialog& dialog, int id, int n) {
  auto* label = dialog.controlAs<QLabel>(id);
  if (!label) return;
  std::string text = label->text().toStdString();
  while (!text.empty() && text.back() >= '0' && text.back() <= '9') text.pop_back();
  label->setText(QString::fromStdString(text + std::to_string(n)));
}

}  // namespace

PrintProgressDialog::PrintProgressDialog(QWidget* owner) : fw::Dialog(owner, kTemplate) {
  setModal(false);
  if (QWidget* band = control(kBandText)) band->hide();
  if (QWidget* page = control(kPageText)) page->show();
}

void PrintProgressDialog::showPageNumber(int n) { showNumber(*this, kPageText, n); }
void PrintProgressDialog::showBandNumber(int n) { showNumber(*this, kBandText, n); }

void PrintProgressDialog::onButton(int id) {
  if (id == 2 && cancel) cancel();
}

BadgePrintJob::BadgePrintJob(std::unique_ptr<PrinterDisplay> printer, PrintRunHooks hooks, QWidget* owner)
    : printer_(std::move(printer)), hooks_(std::move(hooks)), progress_(std::make_unique<PrintProgressDialog>(owner)) {
  progress_->cancel = [this] { abort(); };
}

BadgePrintJob::~BadgePrintJob() = default;

BadgePrintJob* BadgePrintJob::start(std::unique_ptr<PrinterDisplay> printer, PrintRunHooks hooks,
                                    const std::string& documentName, QWidget* owner) {
  auto* job = new BadgePrintJob(std::move(printer), std::move(hooks), owner);
  if (job->hooks_.running) job->hooks_.running(true);
  if (!job->begin(documentName)) {
    // A PDF file that cannot be made is told; a queue that refuses the
    // document has said so itself.
    if (!job->printer_->outputError().empty()) job->showFailure();
    job->finish(End::kFailed);
    return nullptr;
  }
  return job;
}

bool BadgePrintJob::begin(const std::string& documentName) {
  if (!printer_->startDocument(documentName)) return false;
  progress_->show();
  page_ = 1;
  progress_->showPageNumber(page_);
  printer_->startPage();
  hooks_.printPage(*printer_, {});
  idle_ = fw::addIdle([this] { step(); });
  return true;
}

void BadgePrintJob::step() {
  if (cancelled_) {
    printer_->abortDocument();
    finish(End::kCanceled);
    return;
  }
  if (hooks_.morePages()) {
    progress_->showPageNumber(++page_);
    if (!printer_->startPage()) {
      spoolerError();
      finish(End::kFailed);
      return;
    }
    hooks_.printPage(*printer_, {});
    return;
  }
  // A run stopped by an error (a record the database could not give, a
  // stripe that could not be encoded) is not a whole document: it is
  // dropped, so nothing takes its file's place.
  if (hooks_.stoppedByError && hooks_.stoppedByError()) {
    printer_->abortDocument();
    finish(End::kFailed);
    return;
  }
  if (!printer_->endDocument()) {
    spoolerError();
    finish(End::kFailed);
    return;
  }
  finish(End::kCompleted);
}

void BadgePrintJob::spoolerError() {
  printer_->abortDocument();
  showFailure();
}

void BadgePrintJob::showFailure() {
  if (printer_->outputError().empty())
    showMessage(kSpoolerErrorHeader, fw::loadString(kSpoolerOutOfDisk), 0, MessageStyle::kErrorOk);
  else
    showMessage(kErrorHeader,
                fillText(fw::loadString(kFileNotWritten), {printer_->settings().outputFile, printer_->outputError()}),
                0, MessageStyle::kErrorOk);
}

void BadgePrintJob::finish(End end) {
  if (idle_) fw::removeIdle(idle_);
  idle_ = 0;
  progress_->hide();
  // Only a completed run clears the Changed flags and counts as completed;
  // a run cut short by Cancel or an error leaves every flag for the next.
  if (hooks_.afterPrinting) hooks_.afterPrinting(end == End::kCompleted);
  if (hooks_.log) hooks_.log(end == End::kCompleted ? kPrintCompleted : kPrintCanceled);
  if (hooks_.running) hooks_.running(false);
  delete this;
}
