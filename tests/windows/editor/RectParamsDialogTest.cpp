/*
 * Drives the rectangle settings dialog through its controls and checks what OK stores, what it
 * refuses, and that Cancel leaves the rectangle as it was. A test builds a DataRectangle, queues
 * the steps and the answers to later boxes on a scripted responder, then calls edit(), which runs
 * them; the queue must be filled before that call. The fixture's run() does this for the plain
 * cases, while tests that need file, font or colour choices use a responder of their own. Edges
 * are held in 1/100 inch and shown in inches or millimetres according to a global flag, which the
 * fixture resets.
 */
#include "windows/editor/RectParamsDialog.h"

#include "database/dbData.h"
#include "foundation/Measure.h"
#include "foundation/MessageDialog.h"
#include "platform/framework/Responder.h"
#include "resources/Ids.h"
#include "tests/platform/framework/display/GuiTestApp.h"
#include "tests/support/TempDir.h"

#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace {

using namespace ids::ctl::RectangleParameters;
using namespace ids::ctl::BarcodeOptions;
using namespace ids::ctl::BitmapOptions;
using namespace ids::ctl::PhotoOptions;
using namespace ids::ctl::TextOptions;

// The stored form of a rectangle, to show that nothing changed.
std::string storedForm(DataRectangle& r) {
  // Comparing these bytes before and after covers all that persist() writes, so a test need not
  // name the fields that must stay the same.
  ObjectStream out = ObjectStream::intoMemory();
  r.persist(out);
  return out.bytes();
}

// Appends the low byte first, as BMP headers require: 0x0102 in two bytes becomes 02 01. At most
// four bytes may be asked for, since a larger shift of a 32-bit value is undefined.
void putLE(std::string& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A 24-bit BMP of `width` x `height` pixels, all `body` but the top-left
// pixel, which is `corner` (colours as 0xRRGGBB).
void writeBmp(const std::string& path, int width, int height, uint32_t body, uint32_t corner) {
  // BMP rows are padded to a multiple of four bytes: a width of 3 needs 9 bytes and takes 12,
  // while a width of 4 needs exactly 12 and gets no padding.
  const int row = (width * 3 + 3) / 4 * 4;
  std::string b = "BM";
  // The two headers take 14 + 40 = 54 bytes, so the pixels start at offset 54 and the file size is
  // 54 plus the padded rows.
  putLE(b, 54 + row * height, 4);
  putLE(b, 0, 4);
  putLE(b, 54, 4);
  putLE(b, 40, 4);
  putLE(b, static_cast<uint32_t>(width), 4);
  putLE(b, static_cast<uint32_t>(height), 4);
  putLE(b, 1, 2);
  putLE(b, 24, 2);
  // These six zero fields complete the 40-byte header; the first of them, the compression, says
  // that the pixels are stored uncompressed.
  for (int i = 0; i < 6; ++i) putLE(b, 0, 4);
  for (int y = height - 1; y >= 0; --y) {  // bottom row first
    for (int x = 0; x < width; ++x) {
      const uint32_t c = x == 0 && y == 0 ? corner : body;
      // BMP stores a pixel as blue, green, red, so the low byte of 0xRRGGBB goes first.
      b.push_back(static_cast<char>(c & 0xFF));
      b.push_back(static_cast<char>((c >> 8) & 0xFF));
      b.push_back(static_cast<char>((c >> 16) & 0xFF));
    }
    b.append(static_cast<std::size_t>(row - width * 3), '\0');
  }
  // The temporary stream closes at the end of this statement, so the file is complete before a
  // dialog opens it.
  std::ofstream(path, std::ios::binary) << b;
}

class RectParamsDialogTest : public ::testing::Test {
 protected:
  // The flag is global, so a test that switched to millimetres would otherwise change the unit for
  // the tests after it.
  ~RectParamsDialogTest() override { setMetricFlag(0); }

  // The dialog works on `database`, which holds the main photo and "Back" (key 2).
  void serveHolders(dbData& database) {
    PhotoNamesList holders;
    // Key 2 leaves key 1 free between it and the main photo's 0, which the test for a new holder
    // relies on.
    holders.setName(2, "Back");
    database.descriptor().setPhotoNames(holders);
    // Just the addresses are kept, so the caller's database has to outlive the runs that use these
    // services.
    services.descriptor = &database.descriptor();
    services.photos = &database.photos();
  }

  // Runs the dialog on `r`, driven by `drive`; the answers after it serve the
  // boxes the dialog shows. When the drive leaves the dialog open, Cancel
  // ends it.
  bool run(DataRectangle& r, const std::function<void(RectParamsDialog&)>& drive, bool background = false,
           const cRect* reference = nullptr, int holders = 0, const std::vector<int>& answers = {}) {
    fw::ScriptedResponder responder;
    responder.drive([&](fw::Dialog& d) {
      auto& dialog = dynamic_cast<RectParamsDialog&>(d);
      drive(dialog);
      // A failed ASSERT inside the drive merely returns from it, so this also closes the dialog
      // then, and edit() can return.
      if (!dialog.hasEnded()) fw::pressButton(&dialog, kCancel);
    });
    for (int answer : answers) responder.press(answer);
    // Without a reference the rectangle is held against the card. A background gets the bounds of
    // the rectangles it has to enclose instead.
    RectParamsDialog dialog(nullptr, r, background, reference ? reference : &card, holders, services);
    const bool accepted = dialog.edit();
    // The boxes are copied because the responder ends with this call.
    boxes = responder.messages();
    // An answer left over means that an expected box did not appear, which fails the test even if
    // the stored values are right.
    EXPECT_TRUE(responder.allUsed());
    return accepted;
  }

  cRect card{0, 0, 338, 213};
  RectParamsServices services;
  std::vector<fw::AskedItem> boxes;  // what the last run showed
  TempDir dir;
};

// What OK does with the entries: notices, refusals and the stored edges.
TEST_F(RectParamsDialogTest, OkLimitsRefusesOrStoresAsEntered) {
  struct Case {
    const char* what;
    int32_t kind;
    bool background;
    bool metric;
    std::map<int, zString> entries;
    std::vector<int> presses;  // buttons pressed after the entries, before OK
    std::vector<int> answers;  // to the boxes OK shows
    std::vector<zString> messages;
    bool accepted;
    cRect stored;
  };
  // It is 100 wide and 50 high. The dialog edits left, top, width and height while the rectangle
  // stores edges, so a new left of 0.50 moves the right edge to 50 + 100 = 150, and a width of
  // 0.01, raised to 0.02, puts it at 10 + 2 = 12.
  const cRect shown{10, 20, 110, 70};
  // The limit of 2/100 inch is 0.508 mm, shown as 0.51, and 50.8 mm is 2.00 inches, so the right
  // edge goes to 210. The photo size keeps the width of 100 and makes the height 125. A left of
  // 3.00 plus a width of 1.00 passes the card's 3.38, and a top of 2.00 plus 0.50 passes 2.13. A
  // quiet zone of 0.25 on both sides takes 0.50: a width of 0.40 is refused, exactly 0.50 is
  // accepted.
  const Case cases[] = {
      {"a plain move", kKindText, false, false, {{kLeft, "0.50"}, {kTop, "0.25"}}, {}, {}, {}, true, {50, 25, 150, 75}},
      {"too narrow", kKindText, false, false, {{kWidth, "0.01"}}, {}, {}, {"Rectangle size has been limited to no less than 0.02"}, true, {10, 20, 12, 70}},
      {"too narrow in millimetres", kKindText, false, true, {{kWidth, "0.1"}}, {}, {}, {"Rectangle size has been limited to no less than 0.51"}, true, {10, 20, 12, 70}},
      {"millimetres stored as inches", kKindText, false, true, {{kWidth, "50.8"}}, {}, {}, {}, true, {10, 20, 210, 70}},
      {"photo size", kKindPhoto, false, false, {}, {kPhotoSize}, {}, {}, true, {10, 20, 110, 145}},
      {"beyond the right edge", kKindText, false, false, {{kLeft, "3.00"}}, {}, {}, {"The rectangle lies outside the 3.38,2.13 badge dimensions."}, false, shown},
      {"beyond the bottom edge", kKindText, false, false, {{kTop, "2.00"}}, {}, {}, {"The rectangle lies outside the 3.38,2.13 badge dimensions."}, false, shown},
      {"quiet zone wider than the bar code", kKindBarcode, false, false, {{kWidth, "0.40"}, {kHeight, "0.30"}}, {}, {}, {"ERROR:"}, false, shown},
      {"quiet zone that fits", kKindBarcode, false, false, {{kWidth, "0.50"}, {kHeight, "0.30"}}, {}, {}, {}, true, {10, 20, 60, 50}},
      {"background too small", kKindBackground, true, false, {{kWidth, "0.10"}}, {}, {}, {"Rectangle size has been limited to no less than 0.25"}, true, {10, 20, 35, 70}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case sets the unit itself, before the dialog is built, so it does not depend on the
    // case before it.
    setMetricFlag(c.metric);
    DataRectangle r(c.kind, StreamPoint{shown.left, shown.top}, StreamPoint{shown.right, shown.bottom}, 0, 10);
    const cRect none;  // a background holding no rectangles
    fw::ScriptedResponder local;
    const std::string before = storedForm(r);
    local.drive([&](fw::Dialog& d) {
      // The quiet zone is a control of the bar code page, so it is set for that kind alone.
      if (c.kind == kKindBarcode) fw::setControlText(&d, kQuietZone, "0.25");
      for (const auto& [id, text] : c.entries) fw::setControlText(&d, id, text);
      for (int id : c.presses) fw::pressButton(&d, id);
      fw::pressButton(&d, kOk);
      // A refusal leaves the dialog open, and without Cancel edit() would not return.
      if (!d.hasEnded()) fw::pressButton(&d, kCancel);
    });
    for (int answer : c.answers) local.press(answer);
    RectParamsDialog dialog(nullptr, r, c.background, c.background ? &none : &card, 0, {});
    EXPECT_EQ(dialog.edit(), c.accepted);
    std::vector<zString> shownTexts;
    // The limit notices carry their text in the message under the header WARNING:, while the
    // refusals are told apart by their header, so one string per box is enough to compare.
    for (const fw::AskedItem& box : local.messages()) shownTexts.push_back(box.header == "WARNING:" ? box.message : box.header);
    EXPECT_EQ(shownTexts, c.messages);
    EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}),
              std::vector<int>({c.stored.left, c.stored.top, c.stored.right, c.stored.bottom}));
    // A refusal must not leave part of the entries behind, for instance the quiet zone typed
    // before a width that was too small.
    if (!c.accepted) EXPECT_EQ(storedForm(r), before);
  }
}

TEST_F(RectParamsDialogTest, MetricEditsShowMillimetresOfTheStoredInches) {
  setMetricFlag(1);
  // The edges are 1/100 inch: 100 is 25.4 mm, 50 is 12.7 mm, and the width is 200 - 100 = 100,
  // again 25.4 mm.
  DataRectangle r(kKindText, StreamPoint{100, 50}, StreamPoint{200, 100}, 0, 10);
  run(r, [](RectParamsDialog& d) {
    EXPECT_EQ(fw::controlText(&d, kLeft), "25.4");
    EXPECT_EQ(fw::controlText(&d, kTop), "12.7");
    EXPECT_EQ(fw::controlText(&d, kWidth), "25.4");
  });
}

TEST_F(RectParamsDialogTest, ABackgroundThatNoLongerHoldsItsRectanglesAsksFirst) {
  // The contents are 280 wide and 190 high. A typed width of 2.00 is too small, so 2.80 is
  // offered, while the height of 2.13 already suffices and stays.
  const cRect contents{20, 10, 300, 200};
  for (const int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer);
    DataRectangle background(kKindBackground, StreamPoint{0, 0}, StreamPoint{338, 213}, 0, 10);
    const bool accepted = run(
        background,
        [](RectParamsDialog& d) {
          fw::setControlText(&d, kWidth, "2.00");
          fw::pressButton(&d, kOk);
        },
        true, &contents, 0, {answer});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].message,
              "You have resized the badge and it no longer encompasses all the internal rectangles. The minimum "
              "acceptable size is 2.80 wide by 2.13 high.  Do you want to use these values?");
    EXPECT_EQ(accepted, answer == IDYES);
    // Yes stores the offered 280 and not the 200 that was typed. After No the dialog is still
    // open, run() cancels it, and the old edge stays.
    EXPECT_EQ(background.right, answer == IDYES ? 280 : 338);
    EXPECT_EQ(background.bottom, 213);
  }
}

TEST_F(RectParamsDialogTest, TheBorderSwitchGivesAWidthOrTakesItAway) {
  // On: a border of no width becomes the thinnest one.
  DataRectangle r(kKindText, StreamPoint{10, 10}, StreamPoint{100, 100}, 0, 10);
  // There is no border yet, so this width is not shown, and switching the border on must give 0.01
  // instead of bringing the 7 back.
  r.borderWidth = 7;
  ASSERT_TRUE(run(r, [](RectParamsDialog& d) {
    EXPECT_FALSE(fw::isControlEnabled(&d, kBorderWidth));
    EXPECT_EQ(fw::controlText(&d, kBorderWidth), "0.00");
    fw::setChecked(&d, kBorder, true);
    EXPECT_TRUE(fw::isControlEnabled(&d, kBorderWidth));
    EXPECT_TRUE(fw::isControlEnabled(&d, kBorderColour));
    EXPECT_EQ(fw::controlText(&d, kBorderWidth), "0.01");
    fw::pressButton(&d, kOk);
  }));
  EXPECT_EQ(r.hasBorder, 1);
  EXPECT_EQ(r.borderWidth, 1u);

  // Off: no border, and the width kept is 1/100 inch.
  r.borderWidth = 12;
  // The border is still on from the first run, so the new width of 12 shows as 0.12.
  ASSERT_TRUE(run(r, [](RectParamsDialog& d) {
    EXPECT_EQ(fw::controlText(&d, kBorderWidth), "0.12");
    fw::setChecked(&d, kBorder, false);
    EXPECT_FALSE(fw::isControlEnabled(&d, kBorderWidth));
    fw::pressButton(&d, kOk);
  }));
  EXPECT_EQ(r.hasBorder, 0);
  EXPECT_EQ(r.borderWidth, 1u);
}

TEST_F(RectParamsDialogTest, AFormatChangeBuildsItsPageAndCancelKeepsTheRectangle) {
  DataRectangle r(kKindText, StreamPoint{10, 10}, StreamPoint{100, 100}, 0, 10);
  r.mergeText = "<<NAME>>";
  const std::string before = storedForm(r);
  run(r, [](RectParamsDialog& d) {
    // The pages are in the order of the rows in the format combo, so the row number indexes this
    // array.
    const int pages[] = {3110, 3112, 3111, 3115};
    for (int kind = 0; kind < 4; ++kind) {
      fw::selectRows(&d, kKindCombo, {kind});
      ASSERT_NE(d.page(), nullptr);
      EXPECT_EQ(d.page()->templateId(), pages[kind]);
      // The search goes through all descendants, so an old page that was just hidden would still
      // be counted.
      EXPECT_EQ(d.findChildren<fw::Dialog*>().size(), 1u) << "one page at a time";
    }
    EXPECT_EQ(fw::findControl(&d, 220), nullptr);
  });
  // Four format changes were made and then cancelled; the merge text and the kind must be as
  // before.
  EXPECT_EQ(storedForm(r), before);
  EXPECT_EQ(r.kind, kKindText);
}

TEST_F(RectParamsDialogTest, OkStoresTheOptionsOfTheChosenFormat) {
  DataRectangle r(kKindText, StreamPoint{10, 10}, StreamPoint{100, 100}, 0, 10);
  r.textColour = {10, 20, 30, 0};
  r.mergeText = "<<NAME>>";
  ASSERT_TRUE(run(r, [](RectParamsDialog& d) {
    fw::selectRows(&d, kKindCombo, {1});
    // The check options follow the symbology's kind of check.
    fw::selectRows(&d, kSymbology, {kMsiPlessey});
    EXPECT_EQ(d.findChild<QComboBox*>("242")->count(), 3);
    fw::selectRows(&d, kSymbology, {kPostnet});
    EXPECT_EQ(d.findChild<QComboBox*>("242")->count(), 0);
    fw::selectRows(&d, kSymbology, {kCode39});
    EXPECT_EQ(d.findChild<QComboBox*>("242")->count(), 2);
    fw::selectRows(&d, kCheckOption, {1});
    fw::selectRows(&d, kDensity, {0});
    fw::setControlText(&d, kQuietZone, "0.12");
    fw::pressButton(&d, kOk);
  }));
  EXPECT_EQ(r.kind, kKindBarcode);
  EXPECT_EQ(r.barcode.symbology, kCode39);
  EXPECT_EQ(r.barcode.checkOption, 1);
  EXPECT_EQ(r.barcode.density, 0);
  // The typed 0.12 inch is stored as 12 hundredths.
  EXPECT_EQ(r.barcode.quietZone, 12u);
  EXPECT_EQ(r.textColour, (DisplayColor{0, 0, 0, 0}));  // bar codes are black
  // The merge text is not part of the format and survives the change from text to bar code, while
  // the text colour set above gives way to black.
  EXPECT_EQ(r.mergeText, "<<NAME>>");
}

TEST_F(RectParamsDialogTest, ColoursFontAndJustificationAreTakenOnOk) {
  DataRectangle r(kKindText, StreamPoint{10, 10}, StreamPoint{100, 100}, 0, 10);
  fw::ScriptedResponder responder;
  responder.drive([](fw::Dialog& d) {
    // One press asks two questions: the font first, then the text colour.
    fw::pressButton(&d, kFont);
    fw::setChecked(&d, kFilled, false);
    EXPECT_FALSE(fw::isControlEnabled(&d, kBackgroundColour));
    fw::setChecked(&d, kFilled, true);
    fw::pressButton(&d, kBackgroundColour);
    fw::pressButton(&d, kBorderColour);  // disabled: no border
    // This choice is stored as justification 2.
    fw::setChecked(&d, 222, true);
    fw::pressButton(&d, kOk);
  });
  // The choices are served in this order: the font, the text colour, the background colour. The
  // disabled border colour button asks for nothing, so a fourth choice would be left over and the
  // border keeps its blue.
  responder.choose(zString("Liberation Serif")).choose(zString("#ff0000")).choose(zString("#00ff00"));
  RectParamsDialog dialog(nullptr, r, false, &card, 0, {});
  ASSERT_TRUE(dialog.edit());
  ASSERT_NE(r.font, nullptr);
  EXPECT_STREQ(r.font->faceName, "Liberation Serif");
  EXPECT_EQ(r.font->pointSize, 120);
  EXPECT_EQ(r.textColour, (DisplayColor{255, 0, 0, 0}));
  EXPECT_EQ(r.backgroundColour, (DisplayColor{0, 255, 0, 0}));
  EXPECT_EQ(r.borderColour, (DisplayColor{0, 0, 255, 0}));
  EXPECT_EQ(r.justification, 2);
  EXPECT_TRUE(responder.allUsed());
}

// Photo holders: the dialog's key is its own until OK.
TEST_F(RectParamsDialogTest, PhotoHoldersAreChosenOrMadeOnOk) {
  // One database serves all the cases, so the holder made by the second case is still there for
  // the check after the loop.
  dbData database;
  serveHolders(database);
  struct Case {
    const char* what;
    uint32_t key;
    zString shown;   // the holder the combo starts on
    zString chosen;  // typed or chosen
    bool ok;
    uint32_t stored;
  };
  // A new holder takes the lowest key not in use: 0 is the main photo and 2 is "Back", so
  // "Visitor" gets 1. The key 7 belongs to no holder, and showing the main photo for it must not
  // turn the stored 7 into 0.
  const Case cases[] = {
      {"a holder chosen", 0, "Main Photo", "Back", true, 2},
      {"a new name makes a holder with the smallest free key", 2, "Back", "Visitor", true, 1},
      {"a key no holder has shows the main photo", 7, "Main Photo", "", false, 7},
      {"a cleared name is the main photo", 2, "Back", "", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataRectangle r(kKindPhoto, StreamPoint{10, 10}, StreamPoint{100, 100}, 0, 10);
    r.photoKey = c.key;
    const std::string before = storedForm(r);
    const bool accepted = run(
        r,
        [&](RectParamsDialog& d) {
          EXPECT_EQ(fw::controlText(&d, kHolder), c.shown);
          // Nothing is pressed in this case; run() then cancels the dialog.
          if (!c.ok) return;
          auto* combo = d.findChild<QComboBox*>("261");
          if (c.chosen.empty())
            combo->setEditText({});
          else
            fw::setControlText(&d, kHolder, c.chosen);
          fw::pressButton(&d, kOk);
        },
        false, nullptr, 1);
    EXPECT_EQ(accepted, c.ok);
    EXPECT_EQ(r.photoKey, c.stored);
    if (!c.ok) EXPECT_EQ(storedForm(r), before);
  }
  // OK changes the database as well as the rectangle: the new holder has to be found there under
  // the key that the rectangle stored.
  EXPECT_EQ(database.descriptor().photoNames().nameOfKey(1), zString("Visitor"));
}

TEST_F(RectParamsDialogTest, PurgeAsksThenRemovesTheHoldersNoDesignShows) {
  dbData database;
  serveHolders(database);
  DataRectangle r(kKindPhoto, StreamPoint{10, 10}, StreamPoint{100, 100}, 0, 10);
  r.photoKey = 2;
  const std::string before = storedForm(r);
  run(
      r,
      [](RectParamsDialog& d) {
        auto* combo = d.findChild<QComboBox*>("261");
        fw::pressButton(&d, kPurge);
        // After No both holders are still offered; the second press is answered with Yes.
        EXPECT_EQ(combo->count(), 2);
        fw::pressButton(&d, kPurge);
        ASSERT_EQ(combo->count(), 1);
        EXPECT_EQ(combo->currentText(), "Main Photo");
      },
      false, nullptr, 1, {IDNO, IDYES});
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].messageId, 25293);
  // The purge works on the database at once, so the later Cancel does not bring "Back" back. The
  // rectangle keeps its key 2 all the same, because the dialog was not accepted.
  EXPECT_EQ(database.descriptor().photoNames().holders().size(), 1u);
  EXPECT_EQ(storedForm(r), before);
}

TEST_F(RectParamsDialogTest, WithoutHoldersThePhotoPageHidesItsChoiceAndKeepsTheKey) {
  DataRectangle r(kKindPhoto, StreamPoint{10, 10}, StreamPoint{100, 100}, 0, 10);
  // No holder has this key. The hidden combo must not be read on OK, or its entry would replace
  // the 3.
  r.photoKey = 3;
  ASSERT_TRUE(run(r, [](RectParamsDialog& d) {
    EXPECT_TRUE(fw::findControl(&d, kHolder)->isHidden());
    EXPECT_FALSE(fw::isControlEnabled(&d, kHolder));
    // The move shows that OK really stored the entries, so the unchanged key is not just the
    // result of nothing being written.
    fw::setControlText(&d, kLeft, "0.20");
    fw::pressButton(&d, kOk);
  }));
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.photoKey, 3u);
}

// A stored path whose picture cannot be read stays: no preview is shown,
// OK refuses only a file that is not there.
TEST_F(RectParamsDialogTest, APathWithoutAPictureIsKept) {
  // Both files exist, but one has no bitmap content and the other an extension that is not known.
  // The third case names a file that is not created.
  const std::string garbage = dir.file("broken.bmp"), unknown = dir.file("logo.xyz");
  std::ofstream(garbage) << "not a bitmap";
  std::ofstream(unknown) << "whatever";
  struct Case {
    const char* what;
    zString path;
    bool accepted;
  };
  const Case cases[] = {
      {"unreadable", garbage, true},
      {"unknown extension", unknown, true},
      {"missing", dir.file("gone.bmp"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataRectangle r(kKindBitmap, StreamPoint{10, 10}, StreamPoint{100, 100}, 0, 10);
    r.bitmapPath = c.path;
    const std::string before = storedForm(r);
    fw::ScriptedResponder local;
    local.drive([&](fw::Dialog& d) {
      auto& dialog = dynamic_cast<RectParamsDialog&>(d);
      EXPECT_EQ(fw::controlText(&d, kPath), c.path);
      EXPECT_EQ(dialog.preview(), nullptr);
      EXPECT_FALSE(fw::findControl(&d, kNoPreview)->isHidden());
      // Without a picture there are no proportions to work out a size from.
      EXPECT_FALSE(fw::isControlEnabled(&d, kAspectWidth));
      fw::pressButton(&d, kOk);
      if (!d.hasEnded()) fw::pressButton(&d, kCancel);
    });
    RectParamsDialog dialog(nullptr, r, false, &card, 0, {});
    EXPECT_EQ(dialog.edit(), c.accepted);
    // This holds for the accepted cases too: OK writes back the same path and edges that were
    // shown.
    EXPECT_EQ(storedForm(r), before);
    const auto boxes = local.messages();
    if (c.accepted) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].header, "The given bitmap file does not exist.");
      EXPECT_EQ(boxes[0].message, "You must select an existing bitmap file.");
    }
  }
}

TEST_F(RectParamsDialogTest, BrowseTakesAnExistingPictureOnly) {
  const std::string picture = dir.file("logo.bmp");
  writeBmp(picture, 4, 2, 0x0000FF, 0x0000FF);
  DataRectangle r(kKindBitmap, StreamPoint{10, 10}, StreamPoint{100, 100}, 0, 10);
  fw::ScriptedResponder responder;
  responder.drive([&](fw::Dialog& d) {
    auto& dialog = dynamic_cast<RectParamsDialog&>(d);
    // The box about the missing file is answered, and the path stays empty instead of taking the
    // bad name.
    fw::pressButton(&d, kBrowse);  // a name of no file
    EXPECT_EQ(fw::controlText(&d, kPath), "");
    fw::pressButton(&d, kBrowse);
    EXPECT_EQ(fw::controlText(&d, kPath), picture);
    ASSERT_NE(dialog.preview(), nullptr);
    EXPECT_EQ(dialog.preview()->width(), 4);
    EXPECT_TRUE(fw::isControlEnabled(&d, kAspectHeight));
    fw::pressButton(&d, kOk);
  });
  // The order follows the two Browse presses: a name with no file, the button that closes the
  // resulting box, then the real picture.
  responder.choose(zString(dir.file("nothing.bmp"))).press(1).choose(zString(picture));
  RectParamsDialog dialog(nullptr, r, false, &card, 0, {});
  ASSERT_TRUE(dialog.edit());
  EXPECT_EQ(r.bitmapPath, picture);
  const auto boxes = responder.messages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].message, "You must select an existing bitmap file.");
  // The folder of the picture that was taken is remembered outside the dialog, so it can be read
  // after the run.
  EXPECT_EQ(lastBitmapBrowseFolder(), dir.path().string());
}

TEST_F(RectParamsDialogTest, APictureGivesTheAspectAndTurnsWithInverted) {
  const std::string file = dir.file("wide.bmp");
  // The single red pixel at the top left shows which way up the picture is.
  writeBmp(file, 40, 20, 0x0000FF, 0xFF0000);
  DataRectangle r(kKindBitmap, StreamPoint{0, 0}, StreamPoint{100, 100}, 0, 10);
  r.bitmapPath = file;
  r.hasBorder = 1;
  r.borderWidth = 10;
  ASSERT_TRUE(run(r, [](RectParamsDialog& d) {
    const DibImage* preview = d.preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(fw::findControl(&d, kNoPreview)->isHidden());
    EXPECT_EQ(preview->pixel(0, 0).red, 255);
    fw::setChecked(&d, kInverted, true);
    // The preview is fetched anew after the switch. The picture is flipped top to bottom: the red
    // pixel goes from row 0 to row 19 and stays in column 0.
    EXPECT_EQ(d.preview()->pixel(0, 0).red, 0);
    EXPECT_EQ(d.preview()->pixel(0, 19).red, 255);
    // Inside a border of 0.10: 0.80 high gives 1.60 wide, plus the border.
    fw::pressButton(&d, kAspectWidth);
    EXPECT_EQ(fw::controlText(&d, kWidth), "1.80");
    // The other way round: 0.60 less the border on both sides is 0.40 wide, half of that is 0.20
    // high, and the border makes it 0.40.
    fw::setControlText(&d, kWidth, "0.60");
    fw::pressButton(&d, kAspectHeight);
    EXPECT_EQ(fw::controlText(&d, kHeight), "0.40");
    fw::pressButton(&d, kOk);
  }));
  EXPECT_EQ(r.right, 60);
  EXPECT_EQ(r.bottom, 40);
  EXPECT_EQ(r.upsideDown, 1);
}

TEST_F(RectParamsDialogTest, AcquireAsksForAPictureNameAndTakesTheCapture) {
  std::vector<StreamSize> asked;
  const std::string captured = dir.file("SCAN.DIB");
  // Stands in for a capture device: it notes the size asked for, writes a real bitmap so that the
  // preview can load, and returns its path whatever name was passed.
  services.capture = [&](const Filename&, StreamSize size) -> std::optional<zString> {
    asked.push_back(size);
    writeBmp(captured, 8, 8, 0x00FF00, 0x00FF00);
    return zString(captured);
  };
  struct Case {
    const char* what;
    int32_t width, height;  // 1/100 inch
    uint32_t border;        // 0: none
    StreamSize target;
  };
  // The border is taken off on both sides: 150 - 20 = 130 and 200 - 20 = 180. For 40 x 30 with a
  // border of 25 the result would be negative, and the size asked for is held at 1 x 1.
  const Case cases[] = {
      {"the rectangle's size", 150, 200, 0, {150, 200}},
      {"inside the border", 150, 200, 10, {130, 180}},
      {"a border wider than the rectangle", 40, 30, 25, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The capture function writes into this one list for all the cases, so it is emptied before
    // each.
    asked.clear();
    DataRectangle r(kKindBitmap, StreamPoint{0, 0}, StreamPoint{c.width, c.height}, 0, 10);
    r.hasBorder = c.border != 0;
    r.borderWidth = c.border ? c.border : 1;
    fw::ScriptedResponder local;
    local.drive([&](fw::Dialog& d) {
      fw::pressButton(&d, kAcquire);
      EXPECT_EQ(fw::controlText(&d, kPath), captured);
      EXPECT_NE(dynamic_cast<RectParamsDialog&>(d).preview(), nullptr);
      fw::pressButton(&d, kOk);
    });
    // One press of Acquire goes through all of this: the .gif name is refused, the box is closed,
    // and the name is asked for again.
    local.choose(zString(dir.file("new.gif"))).press(1).choose(zString(dir.file("SCAN.DIB")));
    // The first case is the one without a border, so here a border also means that the file exists
    // already. Reordering the cases would break this.
    if (c.border) local.press(IDYES);  // the file of the case before exists
    RectParamsDialog dialog(nullptr, r, false, &card, 0, services);
    ASSERT_TRUE(dialog.edit());
    // The refused name must not have reached the capture.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].width, c.target.width);
    EXPECT_EQ(asked[0].height, c.target.height);
    EXPECT_EQ(r.bitmapPath, captured);
    const auto boxes = local.messages();
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].header, "ERROR:");  // the .gif name is refused first
    EXPECT_TRUE(local.allUsed());
  }
}

TEST_F(RectParamsDialogTest, AcquireAsksBeforeReplacingAFileAndAFailedCaptureChangesNothing) {
  const std::string existing = dir.file("logo.bmp");
  writeBmp(existing, 4, 4, 0x0000FF, 0x0000FF);
  // The count runs on over both answers, so No has to come first: it leaves 0, and Yes then makes
  // it 1.
  int captures = 0;
  services.capture = [&](const Filename&, StreamSize) -> std::optional<zString> {
    ++captures;
    return std::nullopt;
  };
  for (const int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer);
    DataRectangle r(kKindBitmap, StreamPoint{0, 0}, StreamPoint{100, 100}, 0, 10);
    r.bitmapPath = existing;
    const std::string before = storedForm(r);
    fw::ScriptedResponder local;
    local.drive([&](fw::Dialog& d) {
      fw::pressButton(&d, kAcquire);
      EXPECT_EQ(fw::controlText(&d, kPath), existing);
      // The old picture is still shown, both when the question is answered with No and when the
      // capture returns nothing.
      EXPECT_NE(dynamic_cast<RectParamsDialog&>(d).preview(), nullptr);
      fw::pressButton(&d, kCancel);
    });
    local.choose(zString(existing)).press(answer);
    RectParamsDialog dialog(nullptr, r, false, &card, 0, services);
    EXPECT_FALSE(dialog.edit());
    const auto boxes = local.messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].message, "The file " + existing + " exists already. Do you want to replace it?");
    EXPECT_EQ(captures, answer == IDYES ? 1 : 0);
    EXPECT_EQ(storedForm(r), before);
  }
}

}  // namespace
