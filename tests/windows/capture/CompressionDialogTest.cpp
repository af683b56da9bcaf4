/*
 * Converts the photos of a temporary folder from one compression type to another and checks the
 * files, the questions and the progress reported. The fixture lays out four uncompressed photos
 * and a text file, and run() answers the type dialog and the warning from a script while it
 * records what the dialog showed. The tests then compare the folder's listing with the recorded
 * messages, percentages and status texts. A run replaces the recorder of the one before, so its
 * messages have to be read before the next run.
 */
#include "windows/capture/CompressionDialog.h"
#include "foundation/MessageDialog.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/Responder.h"
#include "tests/photo/PhotoTestSupport.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Converting a database's photos

class ConvertAll : public ::testing::Test {
 protected:
  // Two PCX and two bitmap files, one of each in a subfolder and with extensions in mixed case, so
  // the search has to go into folders and ignore case. The text file must survive every
  // conversion. Both save functions return 1 on success.
  void SetUp() override {
    fs::create_directories(dir.path() / "Holder");
    DibImage picture = gridPicture(12, 7);
    ASSERT_EQ(picture.savePcx(dir.file("ANNA.PCX"), false), 1);
    ASSERT_EQ(picture.saveBmp(dir.file("bert.bmp"), 24, false), 1);
    ASSERT_EQ(picture.savePcx(dir.file("Holder/CARL.pcx"), false), 1);
    ASSERT_EQ(picture.saveBmp(dir.file("Holder/dora.Dib"), 24, false), 1);
    ByteBuilder().raw("not a photo").writeTo(dir.file("notes.txt"));
  }

  // The photo files below the folder, relative, in sorted order.
  std::set<std::string> files() {
    // A set, so that comparisons do not depend on the order in which the file system lists the
    // folder.
    std::set<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(dir.path()))
      if (e.is_regular_file()) out.insert(fs::relative(e.path(), dir.path()).string());
    return out;
  }

  // Runs the conversion; the dialog is answered with list position `choice`
  // (-1: Cancel), the warning with `answer`.
  int run(int current, int choice, int& newType, int answer = IDYES) {
    ui.reset();  // the old responder goes before the new one becomes the active one
    ui = std::make_unique<RecordingUi>();
    statusTexts.clear();
    ui->responder.drive([this, choice](fw::Dialog& d) {
      // The dialog is read before a button ends it, and the values are kept in members for the
      // test to check afterwards.
      askedCount = std::stoul(fw::controlText(&d, 103));
      askedType = fw::controlText(&d, 101);
      fw::pressButton(&d, 9);  // Help leaves the dialog open
      helpKeptOpen = !d.hasEnded();
      if (choice < 0) {
        fw::pressButton(&d, 2);
      } else {
        fw::selectRows(&d, 102, {choice});
        fw::pressButton(&d, 1);
      }
    });
    // Queued even when no warning is expected; an answer that is not used goes away with this
    // responder at the next run.
    ui->responder.press(answer);
    PhotoCodec codec(true);
    return changePhotoCompression(codec, dir.path().string(), current, newType,
                                  [this](const zString& text) { statusTexts.push_back(text); });
  }

  TempDir dir;
  std::unique_ptr<RecordingUi> ui;
  std::vector<zString> statusTexts;
  unsigned long askedCount = 0;
  zString askedType;
  bool helpKeptOpen = false;
};

// A run works on the files the previous one produced, from .PC_ to .JPG to .PNG, so a file missed
// once would show up in a later listing under its old extension.
TEST_F(ConvertAll, UncompressedToRleToJpegConvertsEveryFile) {
  int newType = -1;
  {
    ASSERT_EQ(run(0, 1, newType), 0);
    EXPECT_EQ(askedCount, 4u);
    EXPECT_EQ(askedType, "Uncompressed");
    EXPECT_TRUE(helpKeptOpen);
    EXPECT_EQ(newType, 1);
    const auto messages = ui->messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].headerId, 25123);
    EXPECT_EQ(messages[0].messageId, 25182);
    EXPECT_EQ(messages[0].helpId, 10080);
    EXPECT_EQ(messages[0].style, 36);
    EXPECT_EQ(ui->progressTexts(), std::vector<int>{25181});
    const fw::AskedItem box = ui->progressBoxes()[0];
    // One value at the start and one after each of the four files, in steps of 100 / 4.
    EXPECT_EQ(box.percents, (std::vector<int>{0, 25, 50, 75, 100}));
    EXPECT_TRUE(box.closed);
  }
  EXPECT_EQ(files(), (std::set<std::string>{"ANNA.PC_", "bert.PC_", "Holder/CARL.PC_", "Holder/dora.PC_", "notes.txt"}));
  {
    ASSERT_EQ(run(1, 2, newType), 0);
    EXPECT_EQ(askedType, "RLE Compression");
    EXPECT_EQ(newType, 2);
  }
  EXPECT_EQ(files(), (std::set<std::string>{"ANNA.JPG", "bert.JPG", "Holder/CARL.JPG", "Holder/dora.JPG", "notes.txt"}));
  {
    ASSERT_EQ(run(2, 3, newType), 0);  // position 3 is PNG
    EXPECT_EQ(newType, 4);
  }
  EXPECT_EQ(files(), (std::set<std::string>{"ANNA.PNG", "bert.PNG", "Holder/CARL.PNG", "Holder/dora.PNG", "notes.txt"}));
  std::unique_ptr<DibImage> loaded;
  // The new extension alone proves little, so one photo from the subfolder is also loaded as type
  // 4.
  EXPECT_EQ(PhotoCodec(false).loadPhoto(dir.file("Holder/dora.PNG"), 4, loaded), 0);
}

// The result is 1 in each case and the files stay the same. Only the last case gets as far as the
// warning: cancelling, or choosing position 0 while type 0 is current, ends before it.
TEST_F(ConvertAll, NothingChangesWhenCancelledRefusedOrTheSame) {
  const auto before = files();
  struct Case {
    const char* name;
    int choice;
    int answer;  // to the warning
    std::size_t messages;
  } cases[] = {{"cancelled", -1, 6, 0}, {"same type", 0, 6, 0}, {"answered No", 2, 7, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int newType = -1;
    EXPECT_EQ(run(0, c.choice, newType, c.answer), 1);
    EXPECT_EQ(ui->messages().size(), c.messages);
    EXPECT_EQ(files(), before);
  }
}

TEST_F(ConvertAll, EmptyFolderSetsTheTypeWithoutAsking) {
  int newType = -1;
  // The warning would be answered No, which gives 1, so a result of 0 shows that it was not asked.
  EXPECT_EQ(run(2, 1, newType, IDNO), 0);  // no ".JPG" files
  EXPECT_EQ(newType, 1);
  EXPECT_EQ(askedCount, 0u);
  EXPECT_TRUE(ui->messages().empty());
}

TEST_F(ConvertAll, FailureStopsWithTheFailingFileIntact) {
  // Four header bytes and 300 zeros, 304 bytes in all, which have the extension of a photo but
  // cannot be converted.
  ByteBuilder().raw({10, 5, 1, 4}).zeros(300).writeTo(dir.file("BAD.PCX"));  // sorts after ANNA.PCX
  int newType = -1;
  // Files already converted stay converted: ANNA is a PNG afterwards, while BAD and those after it
  // keep their old form. With five files one success is 100 / 5 = 20 %, where the progress stops.
  EXPECT_EQ(run(0, 3, newType), 1);
  auto now = files();
  EXPECT_TRUE(now.count("ANNA.PNG"));
  EXPECT_TRUE(now.count("BAD.PCX"));
  EXPECT_EQ(readFileBytes(dir.file("BAD.PCX")).size(), 304u);
  EXPECT_TRUE(now.count("Holder/CARL.pcx"));
  EXPECT_TRUE(now.count("bert.bmp"));
  EXPECT_EQ(ui->progressBoxes()[0].percents, (std::vector<int>{0, 20}));
}

TEST_F(ConvertAll, StatusTextWhileTheProgressBoxIsNotYetShown) {
  int newType = -1;
  ASSERT_EQ(run(0, 3, newType), 0);
  // One text per file, numbered from 1 and not from 0.
  EXPECT_EQ(statusTexts, (std::vector<zString>{"Converting photograph #1 of 4.", "Converting photograph #2 of 4.",
                                               "Converting photograph #3 of 4.", "Converting photograph #4 of 4."}));
}

}  // namespace
