/*
 * Tests the choice of a photo holder, the named place on a card design that a picture is meant
 * for. The dialog runs inside its constructor, so the scripted answers are queued first and the
 * chosen key and source are read from the object afterwards. Most tests pass a function that tells
 * which keys the design shows; the last one lets the dialog take them from a database's current
 * design.
 */
#include "windows/capture/PhotoNamesDialog.h"
#include "database/dbData.h"
#include "platform/framework/Responder.h"
#include "tests/support/QtApp.h"

#include <gtest/gtest.h>

#include <QListWidget>

#include <set>

namespace {

class PhotoHolderDialogTest : public ::testing::Test {
 protected:
  // Key 0 is not named here; the list brings it along as "Main Photo". Only key 2 gets a source,
  // which the first test expects back.
  PhotoHolderDialogTest() {
    holders.setName(1, "Side");
    holders.setName(2, "Back");
    holders.holders()[2]->source = "Scanner";
  }
  static std::function<bool(int32_t)> showing(std::set<int32_t> keys) {
    // The set is copied into the function, which outlives the call that made it.
    return [keys](int32_t key) { return keys.count(key) > 0; };
  }
  PhotoNamesList holders;
  fw::ScriptedResponder responder;
};

TEST_F(PhotoHolderDialogTest, OffersTheHoldersOfTheDesign) {
  responder.drive([](fw::Dialog& d) {
    auto* list = d.controlAs<QListWidget>(101);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "Main Photo");
    EXPECT_EQ(list->item(1)->text(), "Back");
    EXPECT_EQ(fw::controlText(&d, 101), "Main Photo");  // the first line is selected
    fw::selectRows(&d, 101, {1});
    fw::pressButton(&d, 1);
  });
  // Key 1, "Side", has a name but is not on the design, so it is left out. Row 1 therefore means
  // key 2: the row has to be translated and is not the key itself.
  PhotoHolderDialog dialog(nullptr, holders, showing({0, 2}));
  EXPECT_TRUE(dialog.accepted());
  EXPECT_EQ(dialog.selectedKey(), 2);
  EXPECT_EQ(dialog.selectedSource(), zString("Scanner"));
  ASSERT_EQ(responder.asked().size(), 1u);
  EXPECT_EQ(responder.asked()[0].templateId, 3172);
  EXPECT_EQ(dialog.pos(), QPoint(20, 20));
}

TEST_F(PhotoHolderDialogTest, CancelIsNotAccepted) {
  responder.press(2);
  PhotoHolderDialog dialog(nullptr, holders, showing({1, 2}));
  EXPECT_FALSE(dialog.accepted());
}

// No answer is queued for the three cases. Key 0 comes back when only the main photo is shown, and
// -1 when there is no holder at all.
TEST_F(PhotoHolderDialogTest, NothingToChooseIsAcceptedUnseen) {
  struct Case {
    const char* what;
    std::function<bool(int32_t)> keyUsed;
    int32_t key;
  };
  const Case cases[] = {
      {"main photo only", showing({0}), 0},
      {"no photo rectangle", showing({}), -1},
      {"no current design", nullptr, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PhotoHolderDialog dialog(nullptr, holders, c.keyUsed);
    EXPECT_TRUE(dialog.accepted());
    EXPECT_EQ(dialog.selectedKey(), c.key);
  }
  // A single holder named by a number other than 0 is asked for.
  PhotoNamesList numbered;
  numbered.setName(4, "4th photo");
  responder.press(1);
  PhotoHolderDialog dialog(nullptr, numbered, showing({4}));
  EXPECT_EQ(dialog.selectedKey(), 4);
  // The responder is shared by the whole test, so one item in total also proves that the three
  // cases above asked nothing.
  EXPECT_EQ(responder.asked().size(), 1u);
}

TEST_F(PhotoHolderDialogTest, TakesTheCurrentDesignOfTheDatabase) {
  dbData db;
  db.reset();
  // The names are changed in a copy, which has to be set back before the database knows of them.
  PhotoNamesList holders = db.descriptor().photoNames();
  holders.setName(2, "Back");
  db.descriptor().setPhotoNames(holders);
  Card design;
  // The rectangles carry keys 0 and 2, which is what makes the dialog offer two lines.
  for (uint32_t key : {0u, 2u}) {
    auto* photo = new DataRectangle(3, StreamPoint{0, 0}, StreamSize{100, 120}, 0, 0);
    photo->photoKey = key;
    design.addRectangle(photo);
  }
  db.descriptor().setDesignName("Front", 0);
  db.descriptor().setDesign(0, design);
  responder.drive([](fw::Dialog& d) {
    EXPECT_EQ(d.controlAs<QListWidget>(101)->count(), 2);
    fw::selectRows(&d, 101, {1});
    fw::pressButton(&d, 1);
  });
  PhotoHolderDialog dialog(nullptr, db.descriptor());
  EXPECT_EQ(dialog.selectedKey(), 2);

  db.descriptor().clearDesigns();  // no current design: nothing to ask
  PhotoHolderDialog none(nullptr, db.descriptor());
  EXPECT_TRUE(none.accepted());
  EXPECT_EQ(none.selectedKey(), -1);
  // Still the one dialog from before: without designs the constructor finishes without asking.
  EXPECT_EQ(responder.asked().size(), 1u);
}

}  // namespace
