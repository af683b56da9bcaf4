// The printers a user can choose: the CUPS queues of the machine and, always,
// the PDF file printer, so that printing never waits for an installed one.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace fw {

// The PDF file printer first, then the queues CUPS knows.
std::vector<std::string> printerNames();
// The CUPS default queue, else the PDF file printer.
std::string defaultPrinterName();
bool printerInstalled(const std::string& name);

// The printer set-up common dialog: true with `name` set to the chosen
// printer, false for Cancel. The scripted responder answers it (kind
// "print") with a printer name.
bool printerSetup(QWidget* parent, std::string& name);

}  // namespace fw
