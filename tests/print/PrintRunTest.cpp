// Print runs from the Badge Printing dialog to the PDF file printer: pages
// counted in the PDF, Cancel during a run, and a run stopped by a magnetic
// stripe that cannot be encoded.
#include "print/ui/BadgePagePane.h"
#include "print/ui/PrintDialog.h"
#include "print/ui/PrintRun.h"

#include "platform/framework/Responder.h"
#include "tests/platform/framework/display/GuiTestApp.h"
#include "tests/print/PrintTestDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

constexpr int kAllSelected = 106, kRows = 105, kColumns = 109, kFirstPosition = 116, kPageOneOnly = 120;
constexpr int kEncodeAndPrint = 151;

int pdfPages(const std::string& pdf) {
  QProcess info;
  info.start("pdfinfo", {QString::fromStdString(pdf)});
  if (!info.waitForFinished(60000)) return -1;
  for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split('\n'))
    if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
  return -1;
}

PrintProgressDialog* progressWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = dynamic_cast<PrintProgressDialog*>(w); p && p->isVisible()) return p;
  return nullptr;
}

class PrintRun : public ::testing::Test {
 protected:
  struct Choices {
    int rows = 2, columns = 2, firstPosition = 3;
    bool pageOneOnly = true;
    bool encode = false;
  };

  // Runs the print command for all selected badges and waits for its end;
  // `duringRun` is called after every pass of the loop.
  bool print(const Choices& c, const std::function<void()>& duringRun = {}) {
    BadgePagePane pane(nullptr, data.db);
    responder.drive([c](fw::Dialog& d) {
      auto& dialog = dynamic_cast<PrintDialog&>(d);
      fw::pressButton(dialog.page(0), kAllSelected);
      if (c.encode) fw::pressButton(dialog.page(0), kEncodeAndPrint);
      fw::setControlText(dialog.page(1), kRows, std::to_string(c.rows));
      fw::setControlText(dialog.page(1), kColumns, std::to_string(c.columns));
      fw::selectRows(dialog.page(1), kFirstPosition, {c.firstPosition - 1});
      fw::setChecked(dialog.page(1), kPageOneOnly, c.pageOneOnly);
      fw::pressButton(&dialog, PrintDialog::kPrint);
    });
    responder.choose(zString(pdf));
    PrintCommandHooks hooks;
    hooks.log = [this](int event) { logged.push_back(event); };
    hooks.jobRunning = [this](bool on) {
      running = on;
      if (on) ++runs;
    };
    hooks.pdfPrinter.margins[0] = hooks.pdfPrinter.margins[1] = hooks.pdfPrinter.margins[2] = 0.25;
    hooks.pdfPrinter.margins[3] = 0.5;
    hooks.pdfPrinter.dpi = 150;
    if (!startBadgePrinting(nullptr, pane, pane.designSize(), data.db, hooks)) {
      for (const auto& a : responder.asked())
        ADD_FAILURE() << a.kind << " " << a.templateId << " " << a.header << " / " << a.message << " " << a.result;
      return false;
    }
    QElapsedTimer clock;
    clock.start();
    while (running && clock.elapsed() < 60000) {
      QCoreApplication::processEvents();
      if (duringRun) duringRun();
    }
    return !running;
  }

  PrintTestDatabase data;
  fw::ScriptedResponder responder;
  std::string pdf = data.dir.file("badges.pdf");
  std::vector<int> logged;
  bool running = false;
  int runs = 0;
};

TEST_F(PrintRun, PagesFollowTheFirstPositionAndItsPageOneOnlyFlag) {
  data.create(10);
  ASSERT_TRUE(print({.pageOneOnly = true}));
  EXPECT_EQ(pdfPages(pdf), 3);  // 2 + 4 + 4
  EXPECT_EQ(logged, (std::vector<int>{45, 48}));
  EXPECT_EQ(data.changedRows(), 0);

  data.create(10);
  logged.clear();
  ASSERT_TRUE(print({.pageOneOnly = false}));
  EXPECT_EQ(pdfPages(pdf), 5);  // every page starts at cell 3
  EXPECT_EQ(logged, (std::vector<int>{45, 48}));
  EXPECT_EQ(runs, 2);
}

TEST_F(PrintRun, CancelOnPageTwoKeepsEveryChangedFlag) {
  data.create(10);
  bool cancelled = false;
  ASSERT_TRUE(print({}, [&] {
    PrintProgressDialog* progress = progressWindow();
    if (cancelled || !progress) return;
    if (progress->controlAs<QLabel>(PrintProgressDialog::kPageText)->text() == "Page 2") {
      fw::pressButton(progress, 2);
      cancelled = true;
    }
  }));
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(logged, (std::vector<int>{45, 47}));
  EXPECT_EQ(data.changedRows(), 10);
  EXPECT_EQ(progressWindow(), nullptr);
}

TEST_F(PrintRun, AMagneticErrorEndsTheRunWithItsChangedFlagsKept) {
  // Record 3 holds a badge number track 2 cannot carry.
  data.create(10, {"1001", "1002", "12A4"});
  data.db.magnetic.applyProfile(magneticProfileAt(3));
  for (auto& track : data.db.magnetic.tracks) track.assignedText.clear();
  data.db.magnetic.tracks[1].assignedText = "\xAB" "BadgeNo" "\xBB";
  data.db.magnetic.tracks[1].fillCharacter.clear();
  ASSERT_TRUE(print({.firstPosition = 1, .encode = true}));
  ASSERT_FALSE(responder.messages().empty());
  EXPECT_EQ(responder.messages().back().headerId, 25123);
  EXPECT_EQ(logged, (std::vector<int>{45, 47}));  // never "Print Completed"
  EXPECT_EQ(data.changedRows(), 10);
  EXPECT_EQ(pdfPages(pdf), 1);
}

}  // namespace
