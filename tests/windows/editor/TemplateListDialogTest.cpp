// The design list of a badge database on a real data source, driven as a
// user drives it: which designs it lists, what it refuses to delete, what a
// purge removes, what Change and Import store; and the choice of the
// dossier design.
#include "windows/editor/TemplateListDialog.h"

#include "design/Card.h"
#include "foundation/MessageDialog.h"
#include "platform/framework/QtText.h"
#include "tests/database/RecordFixture.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/database/DescriptorSetup.h"

#include <QListWidget>

namespace {

// Runs the design list dialog against a descriptor file and a badge table, then checks the lines
// shown, the messages asked and the names saved on disk. Each test queues its answers and window
// actions on a scripted responder first, because the dialog's run only returns after Done is
// pressed. Answers are used in the order they were queued, so that order must match the order in
// which questions and windows appear. The fixture's starting designs and badges decide which
// designs count as used, which are protected and which number is free. The last test needs no
// table and drives the dossier design's dialog over a descriptor in memory.
constexpr int kList = 101, kChange = 102, kImport = 103, kDelete = 105, kPurge = 260, kDone = 2;
// Belongs to the design window that Change and Import open, not to the list.
constexpr int kSave = 200;

// Designs 0 Staff, 1 Visitors, 3 Guests, 4 Contractors and 5 Old; the two
// badges use designs 1 and 3, and design 3 is the dossier design.
class TemplateList : public RecordFixture {
 protected:
  void SetUp() override {
    // The driver name must suit the data source the test was instantiated for, since the dialog
    // counts badges through this location.
    changeLocation(db.descriptor(), [&](TableLocation& location) { location.driver = postgres() ? "PostgreSQL Unicode" : "SQLite3"; });
    createAndBind();
    addRow(1, "Ann");
    addRow(2, "Bob");
    // These two updates make designs 1 and 3 used; 0, 4 and 5 have no badge.
    sql("UPDATE " + quoted(kTable) + " SET " + quoted("Template") + " = 1 WHERE " + quoted("Datakey") + " = 1");
    sql("UPDATE " + quoted(kTable) + " SET " + quoted("Template") + " = 3 WHERE " + quoted("Datakey") + " = 2");
    const std::pair<int32_t, const char*> designs[] = {
        {0, "Staff"}, {1, "Visitors"}, {3, "Guests"}, {4, "Contractors"}, {5, "Old"}};
    // Number 2 is left out on purpose: the tests expect it as the first free number and as the one
    // Import takes.
    for (const auto& [n, name] : designs) {
      db.descriptor().setDesign(n, Card(kVerticalCreditCard));
      db.descriptor().setDesignName(name, n);
    }
    db.descriptor().setDossierDesign(3);
    // Puts the starting state on disk, where later tests compare bytes and read names back.
    ASSERT_TRUE(db.descriptor().save());
  }

  // Runs the list with `work` done in it, then Done.
  void withList(const std::function<void(fw::Dialog&)>& work) {
    // Queued before the dialog is created, and it ends by pressing Done, without which run() would
    // not return.
    ui.responder.drive([&](fw::Dialog& dialog) {
      work(dialog);
      fw::pressButton(&dialog, kDone);
    });
    TemplateListDialog(nullptr, db.descriptor(), db.table(), db.merge(), services()).run();
    // An answer left over means that an expected question or window never appeared.
    EXPECT_TRUE(ui.responder.allUsed());
  }
  TemplateListServices services() {
    TemplateListServices s;
    // Notes each stored design with its number and whether it was imported, in the order of the
    // calls.
    s.designStored = [this](int32_t design, bool imported) { stored.emplace_back(design, imported); };
    return s;
  }
  // Returns the lines in display order, or none if the control is not a list.
  static std::vector<zString> lines(fw::Dialog& dialog) {
    std::vector<zString> shown;
    auto* list = dialog.controlAs<QListWidget>(kList);
    for (int i = 0; list && i < list->count(); ++i) shown.push_back(fw::fromQt(list->item(i)->text()));
    return shown;
  }
  // Finds the row by the number in its text, because rows and design numbers differ: design 3 is
  // on row 2 at the start. If no line has the number, the selection stays as it was.
  static void selectDesign(fw::Dialog& dialog, int32_t design) {
    const std::vector<zString> shown = lines(dialog);
    for (std::size_t row = 0; row < shown.size(); ++row)
      if (designNumberOfLine(shown[row]) == design) fw::selectRows(&dialog, kList, {static_cast<int>(row)});
  }
  // The names the descriptor on disk holds.
  std::vector<zString> storedNames() {
    // Reads into a fresh dbData, so the result shows what was saved and not what the open
    // descriptor holds in memory. A number without a design gives an empty name.
    dbData read;
    EXPECT_TRUE(read.readDescriptor(db.descriptor().ownFile()));
    std::vector<zString> names;
    for (int32_t n = 0; n < 6; ++n) names.push_back(read.descriptor().designName(n) ? *read.descriptor().designName(n) : zString());
    return names;
  }
  std::vector<int> messageIds() {
    std::vector<int> shown;
    for (const fw::AskedItem& item : ui.responder.messages()) shown.push_back(item.messageId);
    return shown;
  }

  std::vector<std::pair<int32_t, bool>> stored;
};

TEST_P(TemplateList, ListsNamedDesignsByNumberAndDeleteKeepsWhatIsNeeded) {
  const std::string before = readFileBytes(db.descriptor().ownFile());
  struct Refusal {
    const char* what;
    int32_t design;
    int message;
  };
  // Design 3 is both used by a badge and the dossier design; its row fixes that the dossier
  // message takes precedence.
  const Refusal refusals[] = {
      {"a design badges use", 1, 25354},
      {"the dossier design, though badges use it", 3, 25352},
      {"the default design, though unused", 0, 25355},
  };
  withList([&](fw::Dialog& dialog) {
    EXPECT_EQ(lines(dialog), (std::vector<zString>{" 0 - Staff", " 1 - Visitors", " 3 - Guests", " 4 - Contractors",
                                                   " 5 - Old"}));
    EXPECT_EQ(fw::controlText(&dialog, kList), " 0 - Staff") << "the first line starts selected";
    for (const Refusal& r : refusals) {
      SCOPED_TRACE(r.what);
      // The answer has to be waiting before Delete is pressed, as the message appears during the
      // press.
      ui.responder.press(IDOK);
      selectDesign(dialog, r.design);
      fw::pressButton(&dialog, kDelete);
      ASSERT_FALSE(ui.responder.messages().empty());
      EXPECT_EQ(ui.responder.messages().back().messageId, r.message);
      EXPECT_EQ(ui.responder.messages().back().style, 0x30);
    }
    // A count the server cannot answer does not show a design unused.
    const zString table = db.descriptor().location().table;
    // With a table that does not exist the count of badges fails. Design 4 has no badge, yet it
    // must be refused with the same message as a used one. The real name is put back before the
    // checks.
    changeLocation(db.descriptor(), [&](TableLocation& location) { location.table = "No Such Table"; });
    ui.responder.press(IDOK);
    selectDesign(dialog, 4);
    fw::pressButton(&dialog, kDelete);
    changeLocation(db.descriptor(), [&](TableLocation& location) { location.table = table; });
    EXPECT_EQ(ui.responder.messages().back().messageId, 25354);
    EXPECT_EQ(lines(dialog).size(), 5u);
  });
  EXPECT_EQ(readFileBytes(db.descriptor().ownFile()), before) << "nothing was saved";
}

TEST_P(TemplateList, DeleteAsksAndSavesOnlyWhatTheUserConfirmed) {
  withList([&](fw::Dialog& dialog) {
    // A No to the question must leave all five lines.
    ui.responder.press(IDNO);
    selectDesign(dialog, 4);
    fw::pressButton(&dialog, kDelete);
    EXPECT_EQ(ui.responder.messages().back().messageId, 25353);
    EXPECT_EQ(ui.responder.messages().back().style, 0x24);
    EXPECT_EQ(lines(dialog).size(), 5u);

    // A descriptor that cannot be written keeps the design.
    ui.responder.press(IDYES).press(IDOK);
    selectDesign(dialog, 4);
    {
      // The limit holds only inside this block, so the later delete can save normally.
      const FileSizeLimit tiny(64);
      fw::pressButton(&dialog, kDelete);
    }
    EXPECT_EQ(ui.responder.messages().back().headerId, 25041) << "the write error";
    EXPECT_EQ(lines(dialog).size(), 5u);
    // The failed save must leave the design in memory too, not just on the list.
    EXPECT_EQ(*db.descriptor().designName(4), "Contractors");

    ui.responder.press(IDYES);
    selectDesign(dialog, 4);
    fw::pressButton(&dialog, kDelete);
    EXPECT_EQ(lines(dialog), (std::vector<zString>{" 0 - Staff", " 1 - Visitors", " 3 - Guests", " 5 - Old"}));
  });
  EXPECT_EQ(storedNames(), (std::vector<zString>{"Staff", "Visitors", "", "Guests", "", "Old"}));
  EXPECT_TRUE(std::filesystem::exists(dir.file("Staff.bak"))) << "saved with its backup";
  // Deleting 4 frees a second number, but the lowest free one, 2, is still the answer.
  EXPECT_EQ(db.descriptor().firstFreeDesign(), 2);
}

TEST_P(TemplateList, PurgeRemovesUnusedDesignsOnlyOnYes) {
  // Moves the dossier mark to design 4, which no badge uses, so only that mark protects it. Design
  // 3 is still kept by its badge, which leaves 5 as the one design to purge.
  db.descriptor().setDossierDesign(4);
  ASSERT_TRUE(db.descriptor().save());
  const std::string before = readFileBytes(db.descriptor().ownFile());
  withList([&](fw::Dialog& dialog) {
    // No, and a question closed without an answer, keep everything.
    ui.responder.press(IDNO);
    fw::pressButton(&dialog, kPurge);
    // No answer is queued for this second press, which plays a question closed without a choice.
    fw::pressButton(&dialog, kPurge);
    EXPECT_EQ(ui.responder.unanswered(), 1);
    EXPECT_EQ(messageIds(), (std::vector<int>{25410, 25410}));
    EXPECT_EQ(lines(dialog).size(), 5u);
    EXPECT_EQ(readFileBytes(db.descriptor().ownFile()), before);

    // A descriptor that cannot be written keeps them too.
    ui.responder.press(IDYES).press(IDOK);
    {
      const FileSizeLimit tiny(64);
      fw::pressButton(&dialog, kPurge);
    }
    EXPECT_EQ(ui.responder.messages().back().headerId, 25041);
    EXPECT_EQ(lines(dialog).size(), 5u);

    // Design 0, the used designs and the dossier design stay.
    ui.responder.press(IDYES);
    fw::pressButton(&dialog, kPurge);
    EXPECT_EQ(lines(dialog), (std::vector<zString>{" 0 - Staff", " 1 - Visitors", " 3 - Guests", " 4 - Contractors"}));
  });
  EXPECT_EQ(storedNames(), (std::vector<zString>{"Staff", "Visitors", "", "Guests", "Contractors", ""}));

  // Nothing left to purge: the descriptor is not written again.
  const std::string purged = readFileBytes(db.descriptor().ownFile());
  // With the file gone, any save would create it again. This detects even a save that would write
  // the same bytes.
  std::filesystem::remove(db.descriptor().ownFile());
  withList([&](fw::Dialog& dialog) {
    // The question comes even when there is nothing to purge; withList checks that this Yes was
    // used.
    ui.responder.press(IDYES);
    fw::pressButton(&dialog, kPurge);
  });
  EXPECT_FALSE(std::filesystem::exists(db.descriptor().ownFile()));
}

TEST_P(TemplateList, ChangeAndImportStoreATemplateFileUnderItsNewName) {
  const std::string file = dir.file("Lobby.ctm");
  // The file holds a horizontal card while the fixture's designs are vertical, so the card type
  // checked at the end proves that the design itself was replaced and not only renamed.
  ASSERT_TRUE(Card(kHorizontalCreditCard).saveDesignFile(file));
  // Queues one whole pass: the file choice, the window that takes the name, and the design window
  // closed with Save. The name is captured by value because the windows open after this function
  // has returned.
  const auto fromFile = [&](const char* name) {
    ui.responder.choose(zString(file))
        .drive([name](fw::Dialog& d) {
          fw::setControlText(&d, 107, name);
          fw::pressButton(&d, 1);
        })
        .drive([](fw::Dialog& d) { fw::pressButton(&d, kSave); });
  };
  withList([&](fw::Dialog& dialog) {
    // Change on the third line replaces design 3; the line stays selected.
    selectDesign(dialog, 3);
    fromFile("Lobby");
    fw::pressButton(&dialog, kChange);
    EXPECT_EQ(lines(dialog)[2], " 3 - Lobby");
    EXPECT_EQ(fw::controlText(&dialog, kList), " 3 - Lobby");

    // Import takes the first free number.
    fromFile("Temporary");
    fw::pressButton(&dialog, kImport);
    EXPECT_EQ(lines(dialog)[2], " 2 - Temporary");

    // A window left without saving stores and notes nothing.
    ui.responder.choose(zString(file))
        .drive([](fw::Dialog& d) {
          fw::setControlText(&d, 107, "Never");
          fw::pressButton(&d, 1);
        })
        .drive([](fw::Dialog& d) { fw::pressButton(&d, 2); });
    fw::pressButton(&dialog, kImport);
  });
  // Two entries for three passes: the abandoned import was not reported.
  EXPECT_EQ(stored, (std::vector<std::pair<int32_t, bool>>{{3, false}, {2, true}}));
  EXPECT_EQ(storedNames(), (std::vector<zString>{"Staff", "Visitors", "Temporary", "Lobby", "Contractors", "Old"}));
  EXPECT_EQ(db.descriptor().designByIndex(3)->cardType, kHorizontalCreditCard);
}

INSTANTIATE_FOR_BOTH_DRIVERS(TemplateList);

// The dossier design's list: the current dossier design's line starts
// chosen; with none set, OK keeps it unset.
TEST(DossierTemplate, StartsOnTheDossierDesignAndFollowsTheList) {
  fw::ScriptedResponder responder;
  dbData db;
  db.descriptor().setDesignName("Staff", 0);
  db.descriptor().setDesignName("Guests", 3);
  db.descriptor().setDesignName("Visitors", 12);

  // The value -1 means that no dossier design is set; no line is then chosen.
  const std::pair<int32_t, const char*> starts[] = {{12, "12 - Visitors"}, {-1, ""}};
  for (const auto& [dossier, line] : starts) {
    SCOPED_TRACE(dossier);
    db.descriptor().setDossierDesign(dossier);
    responder.press(1);
    DossierTemplateDialog dialog(nullptr, db.descriptor());
    // Checked before choose() runs, so the starting line is already set by the constructor.
    EXPECT_EQ(fw::controlText(&dialog, 5002), line);
    EXPECT_TRUE(dialog.choose());
    EXPECT_EQ(dialog.chosenDesign(), dossier);
  }

  responder.drive([](fw::Dialog& d) {
    // Row 1 holds design 3, so the result must be the design's number and not its row.
    fw::selectRows(&d, 5002, {1});
    fw::pressButton(&d, 1);
  });
  DossierTemplateDialog chosen(nullptr, db.descriptor());
  EXPECT_TRUE(chosen.choose());
  EXPECT_EQ(chosen.chosenDesign(), 3);

  // A line is selected here as well, but leaving with button 2 makes choose() return false.
  responder.drive([](fw::Dialog& d) {
    fw::selectRows(&d, 5002, {0});
    fw::pressButton(&d, 2);
  });
  DossierTemplateDialog cancelled(nullptr, db.descriptor());
  EXPECT_FALSE(cancelled.choose());
}

}  // namespace
