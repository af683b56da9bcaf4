/*
 * Builds the list of printer names, with the PDF file printer in front of the system queues, and
 * lets one be picked. The other functions share that list, which is queried afresh on each call,
 * so a queue can come or go between two calls. A printer is known by its exact name alone.
 */
#include "platform/framework/Printers.h"

#include "platform/framework/Responder.h"
#include "platform/framework/display/Display.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPrinterInfo>
#include <QVBoxLayout>

#include <algorithm>

namespace fw {

std::vector<std::string> printerNames() {
  std::vector<std::string> names{kPdfPrinterName};
  for (const QString& queue : QPrinterInfo::availablePrinterNames()) names.push_back(queue.toStdString());
  return names;
}

std::string defaultPrinterName() {
  const QString queue = QPrinterInfo::defaultPrinterName();
  return queue.isEmpty() ? std::string(kPdfPrinterName) : queue.toStdString();
}

bool printerInstalled(const std::string& name) {
  const auto names = printerNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool printerSetup(QWidget* parent, std::string& name) {
  if (ScriptedResponder* r = ScriptedResponder::active()) {
    // A scripted answer replaces the dialog; a missing answer or a name not in the list counts as
    // Cancel and leaves the name alone.
    auto answer = r->respondCommon("print", "Print Setup", name);
    if (!answer || !printerInstalled(*answer)) return false;
    name = *answer;
    return true;
  }
  QDialog dialog(parent);
  dialog.setWindowTitle(QStringLiteral("Print Setup"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* choice = new QComboBox(&dialog);
  for (const std::string& printer : printerNames()) choice->addItem(QString::fromStdString(printer));
  // A name no longer in the list matches nothing, and the first entry, the PDF file printer, stays
  // selected.
  choice->setCurrentText(QString::fromStdString(name));
  layout->addWidget(choice);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return false;
  name = choice->currentText().toStdString();
  return true;
}

}  // namespace fw
