// marq_print_badges make <folder> <records>
//   Makes "Bench Badges.idc" in the folder: the demonstration design (a
//   photo, texts, a Code 128 of the badge number) and <records> records,
//   each with its own photo, on the ODBC data source "Print Bench".
// marq_print_badges print <folder> <pdf> [dpi]
//   Opens that database, selects every badge and prints them all through
//   the Badge Printing dialog and the print run to the PDF file printer
//   (at its own resolution unless `dpi` is given).
//   Writes the columns and rows of a page to standard output.
#include "database/dbConnection.h"
#include "database/dbData.h"
#include "platform/framework/Application.h"
#include "platform/framework/Responder.h"
#include "windows/print/PrintDialog.h"
#include "windows/print/PrintRun.h"
#include "tools/demo/DemoDatabase.h"

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr const char* kSource = "Print Bench";
constexpr int kAllSelected = 106;

int fail(const std::string& what, const fw::ScriptedResponder& responder) {
  std::cerr << what << "\n";
  for (const fw::AskedItem& m : responder.asked()) std::cerr << "  " << m.header << " / " << m.message << "\n";
  return 1;
}

int make(const fs::path& folder, int records, const fw::ScriptedResponder& responder) {
  fs::create_directories(folder);
  if (dbConnection::addDataSource(kSource, "SQLite3", (folder / "Bench Badges.sqlite").string()) != 1)
    return fail("cannot write the ODBC data source (is libsqliteodbc installed?)", responder);
  DemoDatabase demo;
  demo.descriptorPath = (folder / "Bench Badges.idc").string();
  demo.dataSource = SQLDataSourceName(kSource, SQLDataSourceName::kOdbcIni);
  demo.records = demo.photos = records;
  if (const std::string error = makeDemoDatabase(demo); !error.empty()) return fail(error, responder);
  return 0;
}

int print(const fs::path& folder, const std::string& pdf, int dpi, fw::ScriptedResponder& responder) {
  dbData db;
  if (!db.openFile((folder / "Bench Badges.idc").string()) || db.table().connectTable() != 1 || db.table().selectAll() == 0)
    return fail("cannot open the badge database", responder);
  db.table().firstRecord();

  int columns = 0, rows = 0;
  responder.drive([&columns, &rows](fw::Dialog& d) {
    auto& dialog = dynamic_cast<PrintDialog&>(d);
    fw::pressButton(dialog.page(0), kAllSelected);
    columns = dialog.layout().columns;
    rows = dialog.layout().rows;
    fw::pressButton(&dialog, PrintDialog::kPrint);
  });
  responder.choose(zString(pdf));
  bool running = false;
  PrintCommandHooks hooks;
  hooks.jobRunning = [&running](bool on) { running = on; };
  hooks.pdfPrinter.dpi = dpi;
  if (!startBadgePrinting(nullptr, db.descriptor().designByIndex(db.descriptor().currentDesignIndex())->size(), db.descriptor(), db.table(), db.merge(), hooks)) return fail("the print run did not start", responder);
  while (running) QCoreApplication::processEvents();
  db.table().closeTable();
  std::cout << columns << " " << rows << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (argc != 4 && !(argc == 5 && std::string(argv[1]) == "print")) {
    std::cerr << "usage: marq_print_badges make <folder> <records> | print <folder> <pdf> [dpi]\n";
    return 2;
  }
  fw::Application app(argc, argv);
  // Messages and dialogs are answered here, never shown.
  fw::ScriptedResponder responder;
  const std::string mode = argv[1];
  const fs::path folder = fs::absolute(argv[2]);
  if (mode == "make") return make(folder, std::atoi(argv[3]), responder);
  if (mode == "print") return print(folder, fs::absolute(argv[3]).string(), argc == 5 ? std::atoi(argv[4]) : 0, responder);
  std::cerr << "unknown mode " << mode << "\n";
  return 2;
}
