// One workstation of the shared-database test: for a given time it browses,
// saves, deletes, makes new badges and prints the current badge to PDF on
// the shared badge database through the program's own record operations,
// data entry dialog and print run, and journals what it believes it did.
//   workstation_child IDC SOURCE JOURNAL FOLDER NUMBER SECONDS
#include "database/dbData.h"
#include "windows/view/BadgeRecordDialog.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/Responder.h"
#include "windows/print/PrintDialog.h"
#include "windows/print/PrintRun.h"
#include "tests/app/SharedDatabase.h"
#include "tests/database/ScriptedUi.h"

#include <QApplication>
#include <QElapsedTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

using namespace shared_db;

// Runs random record operations on the shared badge database until its time is up and journals
// each outcome. open() must succeed before run() is called, because write() uses the journal
// without checking that it was opened. The counter made_ numbers saved names, new names and PDF
// files alike, so no text or file name is used twice within one run.
class Workstation {
 public:
  // The seed depends only on the number, 2 giving 15838, so a workstation repeats its sequence of
  // choices while differently numbered ones diverge.
  Workstation(const std::string& journal, const std::string& folder, int number)
      : journal_(std::fopen(journal.c_str(), "w")), folder_(folder), number_(number), random_(number * 7919u) {}
  ~Workstation() {
    if (journal_) std::fclose(journal_);
  }
  // The checks stop at the first failure: no journal means no connection attempt, and no
  // connection means no selection.
  bool open(const std::string& idc, const SQLDataSourceName& source) {
    describe(db_, source, idc, folder_ + "/layouts");
    db_.connection().notifications.message = showOdbcFailure;
    return journal_ && db_.table().connectTable() == 1 && db_.table().selectAll() == 1;
  }
  // The time is checked only between steps, so a slow step can run past the end.
  void run(int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      fw::ScriptedResponder boxes;  // every box this step shows, answered with its default
      step();
      for (const fw::AskedItem& shown : boxes.messages())
        if (shown.kind == "message") write("notice\t" + std::to_string(shown.messageId));
      // No exec() loop runs in this process, so pending Qt events are handled here between steps.
      QCoreApplication::processEvents();
    }
    // A journal without this last line comes from a run that did not get through its loop.
    write("end");
    db_.table().closeTable();
  }

 private:
  void write(const std::string& line) {
    std::fprintf(journal_, "%s\n", line.c_str());
    // Flushing after each line keeps the journal complete up to the last write even if the process
    // is killed.
    std::fflush(journal_);
  }
  std::string key() const { return std::to_string(db_.table().recordKey()); }
  bool showing() const { return db_.table().currentRecord() > 0 && !db_.table().record().rowDeleted(); }
  // The current record as stored now (after a refused write, say).
  void showAgain() {
    if (db_.table().currentRecord() <= 0 || !db_.table().gotoRecord(db_.table().currentRecord())) db_.table().firstRecord();
  }

  void step() {
    // A draw from 0 to 99: 30 in 100 move, 25 save, 10 delete, 20 make a badge, 7 print and 8
    // select again. A draw of 57 fails the test for 55, passes the one for 65 and so deletes.
    const int choice = static_cast<int>(random_() % 100);
    BadgeTable& table = db_.table();
    if (choice < 30) {
      switch (random_() % 4) {
        case 0: table.nextRecord(); break;
        case 1: table.previousRecord(); break;
        case 2: table.firstRecord(); break;
        default:
          if (table.selectionCount() > 0) table.gotoRecord(1 + static_cast<int64_t>(random_() % table.selectionCount()));
      }
      if (!showing()) table.firstRecord();
    } else if (choice < 55) {
      save();
    } else if (choice < 65) {
      remove();
    } else if (choice < 85) {
      makeNew();
    } else if (choice < 92) {
      print();
    } else {
      table.selectAll();
    }
  }

  void save() {
    if (!showing()) return;
    BadgeTable& table = db_.table();
    // Read before the field is overwritten, so the journal can tell which value this save
    // replaced, such as W2-5 giving way to W3-17.
    const std::string seen = table.record().fieldText(kLast);
    const std::string written = "W" + std::to_string(number_) + "-" + std::to_string(++made_);
    const std::string saved = key();
    table.setFieldText(kLast, written);
    const int stored = table.updateRecord();
    write("save\t" + saved + "\t" + seen + "\t" + written + "\t" + std::to_string(stored));
    if (!stored) showAgain();
  }

  void remove() {
    if (!showing()) return;
    BadgeTable& table = db_.table();
    const std::string seen = table.record().fieldText(kLast);
    // The key and name are taken first, since the deleted record can no longer be relied on for
    // them.
    const std::string removed = key();
    const int deleted = table.deleteRecord() == dbConnection::RowWrite::kWritten ? 1 : 0;
    write("delete\t" + removed + "\t" + seen + "\t" + std::to_string(deleted));
  }

  void makeNew() {
    const std::string written = "N" + std::to_string(number_) + "-" + std::to_string(++made_);
    BadgeRecordDialog entry(nullptr, db_.descriptor(), db_.table(), db_.photos(), true, {true, false});
    entry.typeIntoCell(kFirst, "New");
    entry.typeIntoCell(kLast, written);
    fw::pressButton(&entry, 1);
    // A dialog still open has not accepted the entry, so nothing is inserted or journaled.
    if (!entry.hasEnded()) return;
    const bool stored = entry.insertRecord();
    const dbRecord& record = db_.table().record();
    // The key and badge number are trusted only if the current record carries the new name;
    // otherwise both are journaled as "?" beside the insert result.
    const bool shown = stored && written == record.fieldText(kLast);
    write("new\t" + (shown ? key() : std::string("?")) + "\t" + written + "\t" +
          (shown && !record.fieldIsNoData(kBadge) ? std::to_string(static_cast<int64_t>(record.fieldNumber(kBadge)))
                                                  : std::string("?")) +
          "\t" + (stored ? "1" : "0"));
  }

  void print() {
    if (!showing()) return;
    const std::string pdf = folder_ + "/run-" + std::to_string(++made_) + ".pdf";
    fw::ScriptedResponder answers;
    answers.drive([](fw::Dialog& d) {
      if (dynamic_cast<PrintDialog*>(&d)) fw::pressButton(&d, PrintDialog::kPrint);
    });
    answers.choose(zString(pdf));
    // Two flags are needed because running is false both before a job starts and after it ends.
    bool running = false, ended = false, completed = false;
    PrintCommandHooks hooks;
    hooks.jobRunning = [&](bool on) {
      running = on;
      if (!on) ended = true;
    };
    hooks.log = [&](int event) {
      if (event == BadgePrintJob::kPrintCompleted) completed = true;
    };
    hooks.pdfPrinter.dpi = 100;
    const StreamSize size = db_.descriptor().designByIndex(db_.descriptor().currentDesignIndex())->size();
    if (startBadgePrinting(nullptr, size, db_.descriptor(), db_.table(), db_.merge(), hooks)) {
      QElapsedTimer clock;
      clock.start();
      while (running && clock.elapsed() < 60000) QCoreApplication::processEvents();
    }
    // A job still running after 60 seconds is journaled as not completed; one that never started
    // leaves no print line.
    if (ended || running) write("print\t" + pdf + "\t" + (completed ? "1" : "0"));
    for (const fw::AskedItem& shown : answers.messages())
      if (shown.kind == "message") write("notice\t" + std::to_string(shown.messageId));
  }

  std::FILE* journal_;
  std::string folder_;
  int number_;
  std::mt19937 random_;
  int made_ = 0;
  dbData db_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s IDC SOURCE JOURNAL FOLDER NUMBER SECONDS\n", argv[0]);
    return 2;
  }
  // Created before the workstation and destroyed after it, as Qt widgets need a living
  // QApplication.
  QApplication application(argc, argv);
  Workstation workstation(argv[3], argv[4], std::atoi(argv[5]));
  // Exit code 3 means the journal or database could not be opened, 2 wrong arguments, and 0 a
  // finished run.
  if (!workstation.open(argv[1], SQLDataSourceName(argv[2], SQLDataSourceName::kOdbcIni))) return 3;
  workstation.run(std::atoi(argv[6]));
  return 0;
}
