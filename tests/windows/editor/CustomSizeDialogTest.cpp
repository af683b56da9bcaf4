// The custom size dialog driven by control id: the minimum check on every
// way out, the hundredths the caller receives, and saving and loading .siz
// files without losing a file or the values shown.
#include "windows/editor/CustomSizeDialog.h"

#include "foundation/Measure.h"
#include "foundation/MessageDialog.h"
#include "platform/framework/Responder.h"
#include "resources/Ids.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <tuple>

#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

// In hundredths of an inch, so the edits start at 2.00 and 1.00. A dialog that ends without an
// accepted size returns this value, which is why the refusals below expect it.
constexpr StreamSize kStart{200, 100};

// Builds a .siz file: the heading, a version number, then width and height as floats in inches,
// whatever unit the dialog shows. The default version 1 is the one that loads.
std::string sizeFile(float width, float height, int32_t version = 1) {
  return ByteBuilder().str("Marquellinor Custom Card Size File").i32(version).f32(width).f32(height).bytes();
}

// The texts are taken in the unit set by the metric flag, so "6.4" means millimetres only after
// setMetricFlag(1).
void enter(fw::Dialog& d, const zString& width, const zString& height) {
  fw::setControlText(&d, 102, width);
  fw::setControlText(&d, 103, height);
}

void pressEscape(QWidget* target) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
}

class CustomSizeDialogTest : public ::testing::Test {
 protected:
  // The unit and the last folder outlive a dialog, so they are put back here; otherwise a test
  // that ends in millimetres would change how the next one reads its numbers.
  void TearDown() override {
    setMetricFlag(0);
    CustomSizeDialog::lastSizeFolder().clear();
  }
  StreamSize ask(bool supervisor = true) { return CustomSizeDialog(nullptr, kStart, supervisor).ask(); }
  // The responder keeps every message of the test, so a loop notes the count before each dialog
  // and takes only what came after it. The min keeps the start from passing the end, which gives
  // an empty list.
  std::vector<fw::AskedItem> messagesSince(std::size_t before) const {
    const auto all = responder.messages();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end()};
  }

  TempDir dir;
  fw::ScriptedResponder responder;
};

// The dialog has no caption: its title bar stays empty rather than showing
// the program's name (what Qt puts into an empty title). Each edit says its
// unit.
TEST_F(CustomSizeDialogTest, ShowsNoCaptionAndTheUnitOfItsLengths) {
  for (int metric : {0, 1}) {
    setMetricFlag(metric);
    CustomSizeDialog dialog(nullptr, kStart, true);
    EXPECT_FALSE(dialog.windowTitle().isEmpty());
    EXPECT_TRUE(dialog.windowTitle().trimmed().isEmpty()) << dialog.windowTitle().toStdString();
    const char* unit = metric ? "mm" : "in.";
    EXPECT_EQ(fw::controlText(&dialog, ids::ctl::CustomBadgeSize::kWidthUnit), unit);
    EXPECT_EQ(fw::controlText(&dialog, ids::ctl::CustomBadgeSize::kHeightUnit), unit);
  }
}

TEST_F(CustomSizeDialogTest, OkRefusesSizesBelowAQuarterInchWidthFirstAndKeepsTheHundredths) {
  // The first row is too small both ways and names only the width, so the width is checked first.
  // In millimetres the limit is 0.25 x 25.4 = 6.35: 6.3 is refused, while 6.4 passes and gives 6.4
  // / 25.4 = 0.252 inch, kept as 25 hundredths.
  const struct {
    int metric;
    const char* width;
    const char* height;
    const char* message;  // empty: accepted
    StreamSize size;
  } cases[] = {
      {0, "0.24", "0.10", "The minimum width for a custom badge is 0.25.", kStart},
      {0, "0.30", "0.10", "The minimum height for a custom badge is 0.25.", kStart},
      {1, "6.3", "60.0", "The minimum width for a custom badge is 6.35.", kStart},
      {1, "6.4", "6.4", "", {25, 25}},
      {0, "3.38", "2.13", "", {338, 213}},
      {0, "0.25", "99.99", "", {25, 9999}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    setMetricFlag(c.metric);
    bool ended = false;
    responder.drive([&](fw::Dialog& d) {
      enter(d, c.width, c.height);
      fw::pressButton(&d, 1);
      // Has to be read inside the drive, because it tells whether OK alone ended the dialog; after
      // ask() returns the dialog is gone.
      ended = d.hasEnded();
    });
    const std::size_t before = responder.messages().size();
    const StreamSize size = ask();
    const auto shown = messagesSince(before);
    EXPECT_EQ(ended, *c.message == 0);
    EXPECT_EQ(size, c.size);
    if (*c.message) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].headerId, 25045);
      EXPECT_EQ(shown[0].message, c.message);
      EXPECT_EQ(shown[0].helpId, 10050);
      EXPECT_EQ(shown[0].style, 32);
    } else {
      EXPECT_TRUE(shown.empty());
    }
  }
}

TEST_F(CustomSizeDialogTest, EscapeAndTheCloseBoxAfterATooSmallLoadRunTheSameCheckAsOk) {
  fs::create_directories(dir.path() / "sizes");
  const std::string path = dir.file("sizes/small.siz");
  ByteBuilder().raw(sizeFile(0.20f, 1.0f)).writeTo(path);
  std::vector<bool> endedAfter;
  responder
      .drive([&](fw::Dialog& d) {
        // The load puts 0.20 into the edits without a complaint about the minimum; that check
        // comes only when the dialog is about to end. The file question raised here takes the
        // choose queued after this drive.
        fw::pressButton(&d, 104);
        EXPECT_EQ(fw::controlText(&d, 102), "0.20");
        EXPECT_EQ(fw::controlText(&d, 103), "1.00");
        pressEscape(&d);
        endedAfter.push_back(d.hasEnded());
        d.close();
        endedAfter.push_back(d.hasEnded());
        // With a valid size Escape ends the dialog and the new size is returned, so Escape accepts
        // like OK and does not bring back the starting size.
        enter(d, "3.38", "2.13");
        pressEscape(&d);
        endedAfter.push_back(d.hasEnded());
      })
      .choose(zString(path));
  const std::size_t before = responder.messages().size();
  EXPECT_EQ(ask(), (StreamSize{338, 213}));
  EXPECT_EQ(endedAfter, (std::vector<bool>{false, false, true}));
  const auto shown = messagesSince(before);
  ASSERT_EQ(shown.size(), 2u);
  for (const auto& m : shown) EXPECT_EQ(m.message, "The minimum width for a custom badge is 0.25.");
  EXPECT_EQ(CustomSizeDialog::lastSizeFolder(), dir.file("sizes"));

  // Ended by other means, the caller still receives only a checked size.
  responder.drive([](fw::Dialog& d) { fw::pressButton(&d, 104); }).choose(zString(path));
  // The drive leaves the dialog with 0.20 loaded and never passes the check, so the result is the
  // starting size and not 20 hundredths.
  EXPECT_EQ(ask(), kStart);
}

TEST_F(CustomSizeDialogTest, AFileThatCannotBeLoadedSaysSoAndTheValuesStay) {
  const std::string whole = sizeFile(3.0f, 2.0f);
  // The good values, 3.0 by 2.0, differ from the 2.00 by 1.00 shown at the start, so a partly
  // applied load would be noticed. The last row fits the inch edit, but 40 x 25.4 = 1016
  // millimetres is more than 999.9, so the limit depends on the unit shown.
  const struct {
    const char* what;
    std::optional<std::string> bytes;  // none: no file
    int messageId;                     // 0: ignored without a message
    int metric = 0;
  } cases[] = {
      {"missing", std::nullopt, 25232},
      {"other version", sizeFile(3.0f, 2.0f, 2), 0},
      {"cut short", whole.substr(0, whole.size() - 2), 25233},
      {"zero width", sizeFile(0.0f, 2.0f), 25233},
      // beyond what the edits show: 99.99 inches, or 999.9 millimetres
      {"wider than the inch edit", sizeFile(100000.0f, 2.0f), 25233},
      {"higher than the inch edit", sizeFile(3.0f, 100.0f), 25233},
      {"wider than the millimetre edit", sizeFile(40.0f, 2.0f), 25233, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    setMetricFlag(c.metric);
    const std::string path = dir.file("load.siz");
    // The path is reused, so a file left by an earlier row must go first; the row without bytes
    // relies on finding none.
    fs::remove(path);
    if (c.bytes) ByteBuilder().raw(*c.bytes).writeTo(path);
    zString width, height;
    responder
        .drive([&](fw::Dialog& d) {
          fw::pressButton(&d, 104);
          width = fw::controlText(&d, 102);
          height = fw::controlText(&d, 103);
          fw::pressButton(&d, 1);
        })
        .choose(zString(path));
    const std::size_t before = responder.messages().size();
    EXPECT_EQ(ask(), kStart);
    EXPECT_EQ(width, c.metric ? "50.8" : "2.00");
    EXPECT_EQ(height, c.metric ? "25.4" : "1.00");
    const auto shown = messagesSince(before);
    if (!c.messageId) {
      EXPECT_TRUE(shown.empty());
      continue;
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].headerId, 25045);
    EXPECT_EQ(shown[0].messageId, c.messageId);
  }
  setMetricFlag(0);

  // The largest size each edit shows still loads.
  for (const auto& [metric, inches, shownWidth] :
       {std::tuple{0, 99.99f, "99.99"}, std::tuple{1, 39.36f, "999.7"}}) {
    // In millimetres the largest width tried is 39.36 x 25.4 = 999.74, shown as 999.7.
    setMetricFlag(metric);
    const std::string path = dir.file("largest.siz");
    ByteBuilder().raw(sizeFile(inches, 2.0f)).writeTo(path);
    zString width;
    responder
        .drive([&](fw::Dialog& d) {
          fw::pressButton(&d, 104);
          width = fw::controlText(&d, 102);
          fw::pressButton(&d, 1);
        })
        .choose(zString(path));
    const std::size_t before = responder.messages().size();
    // Half a hundredth is added before cutting off, so a float lying just under its decimal value
    // does not lose a unit: 99.99 gives 9999.5 and so 9999, and 39.36 gives 3936.5 and so 3936.
    EXPECT_EQ(ask().width, static_cast<int32_t>(std::trunc((inches + 0.005) * 100)));
    EXPECT_EQ(width, shownWidth);
    EXPECT_TRUE(messagesSince(before).empty());
  }
}

TEST_F(CustomSizeDialogTest, SaveWritesWhatTheEditsShowAndOnlyASupervisorOverwrites) {
  const std::string old = sizeFile(9.0f, 9.0f);
  const struct {
    const char* what;
    bool supervisor;
    bool exists;
    int answer;  // to the overwrite question; 0: none asked
    bool written;
    int messageId;
  } cases[] = {
      {"new file", false, false, 0, true, 0},
      {"not a supervisor", false, true, 0, false, 25017},
      {"supervisor says No", true, true, IDNO, false, 25229},
      {"supervisor says Yes", true, true, IDYES, true, 25229},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file("saved.siz");
    fs::remove(path);
    if (c.exists) ByteBuilder().raw(old).writeTo(path);
    // A name without extension takes .siz.
    responder
        .drive([](fw::Dialog& d) {
          // 0.20 is below the minimum on purpose: saving takes what the edits show, while OK still
          // refuses it. Each row therefore ends with the minimum message after whatever the save
          // itself had to say.
          enter(d, "0.20", "1.00");
          fw::pressButton(&d, 105);
          fw::pressButton(&d, 1);
        })
        .choose(zString(dir.file("saved")));
    // Queued only where the overwrite question is expected, so that no spare answer waits for the
    // minimum message that follows.
    if (c.answer) responder.press(c.answer);
    const std::size_t before = responder.messages().size();
    EXPECT_EQ(ask(c.supervisor), kStart) << "below the minimum, OK still refuses the saved size";
    std::vector<fw::AskedItem> shown = messagesSince(before);
    // Takes off the message about the existing file, so that the same check of the minimum message
    // serves rows with and without it.
    if (c.messageId) {
      ASSERT_FALSE(shown.empty());
      EXPECT_EQ(shown.front().messageId, c.messageId);
      shown.erase(shown.begin());
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "The minimum width for a custom badge is 0.25.");
    EXPECT_EQ(readFileBytes(path), c.written ? sizeFile(0.20f, 1.0f) : (c.exists ? old : ""));
  }
}

TEST_F(CustomSizeDialogTest, AFailedSaveIsReportedAndKeepsTheOldFile) {
  const std::string path = dir.file("kept.siz");
  const std::string old = sizeFile(9.0f, 9.0f);
  ByteBuilder().raw(old).writeTo(path);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  responder
      .drive([&](fw::Dialog& d) {
        enter(d, "3.38", "2.13");
        // A write beyond the size limit raises SIGXFSZ, which by default ends the process. With
        // the signal ignored the write returns an error, and the dialog can report it.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        // Twenty bytes are fewer than the file's heading alone, so the write cannot complete. Only
        // the soft limit is lowered; the hard limit stays, which allows the old value to be
        // restored afterwards.
        const rlimit small{20, saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &small);
        fw::pressButton(&d, 105);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        fw::pressButton(&d, 1);
      })
      .choose(zString(path))
      .press(IDYES);
  const std::size_t before = responder.messages().size();
  EXPECT_EQ(ask(), (StreamSize{338, 213}));
  const auto shown = messagesSince(before);
  // The first message is the overwrite question answered with IDYES, the second the report of the
  // failed write.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].headerId, 25045);
  EXPECT_EQ(shown[1].messageId, 25366);
  EXPECT_EQ(readFileBytes(path), old);
  // Only the old file may be in the folder: a failed save must not leave a partly written file
  // beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

}  // namespace
