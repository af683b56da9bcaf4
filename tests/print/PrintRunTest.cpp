// Print runs from the Badge Printing dialog to the PDF file printer: pages
// counted in the PDF, Cancel during a run, and a run stopped by a magnetic
// stripe that cannot be encoded.
#include "windows/print/PrintDialog.h"
#include "windows/print/PrintRun.h"

#include "photo/PhotoCodec.h"
#include "platform/framework/Responder.h"
#include "tests/design/DrawingSupport.h"
#include "tests/platform/framework/display/GuiTestApp.h"
#include "tests/print/PrintTestDatabase.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/PdfPages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>

#include <csignal>
#include <fstream>

#include <sys/resource.h>

#include <gtest/gtest.h>

namespace {

constexpr int kAllSelected = 106, kRows = 105, kColumns = 109, kFirstPosition = 116, kPageOneOnly = 120;
constexpr int kEncodeAndPrint = 151;

// Where each colour lies on a page of the PDF rasterised at `dpi`: the
// centre of its pixels, or none.
std::vector<std::optional<QPointF>> colourCentres(const std::string& pdf, int page, int dpi,
                                                  const std::vector<RgbColor>& colours, const TempDir& dir) {
  const QImage image = pdfPageImage(pdf, page, dpi, dir.file("page"));
  if (image.isNull()) return {};
  std::vector<std::optional<QPointF>> centres;
  for (const RgbColor& c : colours) {
    const QRgb wanted = qRgb(c.red, c.green, c.blue);
    double x = 0, y = 0;
    int count = 0;
    for (int row = 0; row < image.height(); ++row)
      for (int column = 0; column < image.width(); ++column)
        if ((image.pixel(column, row) & 0xFFFFFF) == (wanted & 0xFFFFFF)) {
          x += column;
          y += row;
          ++count;
        }
    centres.push_back(count > 20 ? std::optional<QPointF>(QPointF(x / count, y / count)) : std::nullopt);
  }
  return centres;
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
  // `duringRun` is called after every pass of the loop. A run that does
  // not start is a failure unless `mayFailToStart`.
  bool print(const Choices& c, const std::function<void()>& duringRun = {}, bool mayFailToStart = false) {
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
    hooks.keepPdfFolder = [this](const std::string& folder) { keptFolder = folder; };
    hooks.showStatus = [this](const zString& text) { statusTexts.push_back(text); };
    if (!startBadgePrinting(nullptr, data.designSize(), data.db.descriptor(), data.db.table(), data.db.merge(), hooks)) {
      if (mayFailToStart) return false;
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
  std::string keptFolder;
  std::vector<zString> statusTexts;
};

TEST_F(PrintRun, PagesFollowTheFirstPositionAndItsPageOneOnlyFlag) {
  data.create(10);
  ASSERT_TRUE(print({.pageOneOnly = true}));
  EXPECT_EQ(pdfPageCount(pdf), 3);  // 2 + 4 + 4
  EXPECT_EQ(logged, (std::vector<int>{45, 48}));
  EXPECT_EQ(data.changedRows(), 0);

  data.create(10);
  logged.clear();
  ASSERT_TRUE(print({.pageOneOnly = false}));
  EXPECT_EQ(pdfPageCount(pdf), 5);  // every page starts at cell 3
  EXPECT_EQ(logged, (std::vector<int>{45, 48}));
  EXPECT_EQ(runs, 2);
}

// After a PDF run the status bar says where the file went, and its folder
// is kept for the next Print to File.
TEST_F(PrintRun, APdfRunSaysWhereTheFileWentAndKeepsItsFolder) {
  data.create(3);
  ASSERT_TRUE(print({}));
  EXPECT_EQ(keptFolder, data.dir.path().string());
  EXPECT_EQ(statusTexts, (std::vector<zString>{"Badges printed to " + pdf}));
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
  MagneticData settings = magneticProfileAt(3);
  for (auto& track : settings.tracks) track.assignedText.clear();
  settings.tracks[1].assignedText = "\xAB" "BadgeNo" "\xBB";
  settings.tracks[1].fillCharacter.clear();
  data.db.descriptor().setMagnetic(settings);
  ASSERT_TRUE(print({.firstPosition = 1, .encode = true}));
  ASSERT_FALSE(responder.messages().empty());
  const fw::AskedItem asked = responder.messages().back();
  EXPECT_EQ(asked.headerId, 25123);
  EXPECT_NE(asked.message.find("track 2."), std::string::npos) << asked.message;
  EXPECT_NE(asked.message.find("following data: 12|A4"), std::string::npos) << asked.message;
  EXPECT_EQ(asked.helpId, 10111);
  EXPECT_EQ(asked.style, 32);
  EXPECT_EQ(logged, (std::vector<int>{45, 47}));  // never "Print Completed"
  EXPECT_EQ(data.changedRows(), 10);
  EXPECT_FALSE(std::filesystem::exists(pdf)) << "a run stopped short is no document";
}

// Records that stop coming in the middle of a run (the database gone under
// it, as with a stopped server) fail the run: no file takes the run's name,
// and the status bar no longer names the file of the run before.
TEST_F(PrintRun, ARunWhoseRecordsStopComingLeavesNoFileAndNoStatus) {
  data.create(10);
  const std::string before = pdf;
  ASSERT_TRUE(print({}));
  ASSERT_EQ(statusTexts, (std::vector<zString>{"Badges printed to " + before}));
  logged.clear();
  pdf = data.dir.file("failed.pdf");
  bool dropped = false;
  ASSERT_TRUE(print({}, [&] {
    PrintProgressDialog* progress = progressWindow();
    if (dropped || !progress || progress->controlAs<QLabel>(PrintProgressDialog::kPageText)->text() != "Page 2") return;
    ASSERT_EQ(runSql(data.source(), "DROP TABLE \"Badges\""), "");
    dropped = true;
  }));
  EXPECT_TRUE(dropped);
  EXPECT_EQ(logged, (std::vector<int>{45, 47}));
  EXPECT_FALSE(std::filesystem::exists(pdf));
  EXPECT_EQ(pdfPageCount(before), 3) << "the earlier file stays";
  ASSERT_EQ(statusTexts.size(), 2u);
  EXPECT_EQ(statusTexts.back(), zString());
}

// A PDF that cannot be written whole (a size limit cuts it short, as a full
// disk does) or made at all (its folder is gone) ends the run as failed:
// the user is told why, "Print Canceled" is logged, every Changed flag is
// kept and an older PDF of the name stays as it was.
TEST_F(PrintRun, APdfThatCannotBeWrittenFailsTheRunAndKeepsTheOlderFile) {
  std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
  for (const bool folderGone : {false, true}) {
    SCOPED_TRACE(folderGone ? "folder gone" : "cut short");
    data.create(10);
    logged.clear();
    pdf = folderGone ? data.dir.file("gone/badges.pdf") : data.dir.file("badges.pdf");
    if (!folderGone) std::ofstream(pdf) << "older";
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    bool limited = false;
    const bool ended = print(
        {},
        [&] {
          if (limited) return;
          rlimit small = old;
          small.rlim_cur = 1024;  // well below the whole PDF
          setrlimit(RLIMIT_FSIZE, &small);
          limited = true;
        },
        folderGone);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_TRUE(ended || folderGone);
    EXPECT_EQ(logged, (std::vector<int>{45, 47}));
    EXPECT_EQ(data.changedRows(), 10);
    ASSERT_FALSE(responder.messages().empty());
    EXPECT_EQ(responder.messages().back().headerId, 25045);
    EXPECT_NE(responder.messages().back().message.find(pdf), std::string::npos) << responder.messages().back().message;
    if (!folderGone) EXPECT_EQ(readFileBytes(pdf), "older");
    for (const zString& text : statusTexts) EXPECT_EQ(text, zString()) << "no file is named";
  }
}

TEST_F(PrintRun, EveryBadgeCarriesItsOwnRecordsPhoto) {
  // Six records, each with a photo of its own colour, 2 x 2 from position 3.
  const std::vector<RgbColor> colours = {{200, 0, 0}, {0, 160, 0},   {0, 0, 200},
                                         {200, 200, 0}, {0, 200, 200}, {200, 0, 200}};
  std::vector<std::string> photos;
  for (std::size_t i = 0; i < colours.size(); ++i) photos.push_back("P" + std::to_string(i + 1));
  data.create(6, {}, photos);
  data.db.descriptor().setCompressionType(PhotoCodec::kPng);
  for (std::size_t i = 0; i < colours.size(); ++i)
    ASSERT_EQ(solidPicture(30, 40, colours[i]).savePng(data.dir.file("Badges.~~~") + "/" + photos[i] + ".PNG"), 1);
  addRectangle(*data.db.descriptor().designs()[0], kKindPhoto, {10, 10, 160, 190});
  ASSERT_TRUE(print({}));
  ASSERT_EQ(pdfPageCount(pdf), 2);

  // Page 1: records 1 and 2 in cells 3 and 4; page 2: records 3 to 6 in cells 1 to 4.
  const auto first = colourCentres(pdf, 1, 40, colours, data.dir);
  const auto second = colourCentres(pdf, 2, 40, colours, data.dir);
  ASSERT_EQ(first.size(), colours.size());
  ASSERT_EQ(second.size(), colours.size());
  for (int i : {0, 1}) EXPECT_TRUE(first[i] && !second[i]) << "record " << i + 1;
  for (int i : {2, 3, 4, 5}) EXPECT_TRUE(second[i] && !first[i]) << "record " << i + 1;
  if (HasFailure()) return;
  auto near = [](const QPointF& a, const QPointF& b) { return (a - b).manhattanLength() < 3; };
  EXPECT_TRUE(near(*first[0], *second[4]));  // cell 3 on both pages
  EXPECT_TRUE(near(*first[1], *second[5]));  // cell 4
  EXPECT_LT(second[2]->x(), second[3]->x());  // cells 1 and 2 side by side
  EXPECT_LT(second[2]->y(), second[4]->y());  // cell 1 above cell 3
}

}  // namespace
