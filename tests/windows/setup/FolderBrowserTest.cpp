/*
 * Tests choosing a folder by the files in it, against real folders in a temporary directory: one
 * with template files, one empty. FolderBrowser judges a folder by an optional file mask and
 * accepts or refuses the choice; DirectorySelectionDialog shows a folder with its matching files
 * and lets the user browse to another. A scripted responder takes the user's place, and its
 * answers and dialog callback have to be queued before the call that uses them.
 */
#include "windows/setup/FolderBrowser.h"

#include "platform/framework/Responder.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QListWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

enum Id { kInstruction = 145, kFolder = 1088, kFiles = 1120, kBrowse = 146 };

void touch(const std::filesystem::path& file) { std::ofstream(file) << "x"; }

class FolderBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    templates_ = temp_.path() / "templates";
    empty_ = temp_.path() / "empty";
    std::filesystem::create_directories(templates_);
    std::filesystem::create_directories(empty_);
    // Three names match *.ctm, c.CTM only when case is ignored; notes.txt must stay out.
    for (const char* name : {"b.ctm", "A.ctm", "c.CTM", "notes.txt"}) touch(templates_ / name);
  }
  static std::vector<std::string> listed(fw::Dialog& d) {
    std::vector<std::string> names;
    auto* list = d.controlAs<QListWidget>(kFiles);
    for (int i = 0; list && i < list->count(); ++i) names.push_back(list->item(i)->text().toStdString());
    return names;
  }

  TempDir temp_;
  std::filesystem::path templates_, empty_;
};

TEST_F(FolderBrowserTest, CountsMatchingFilesOfTheSelectedFolder) {
  const FolderBrowser counting(nullptr, "Pick", zString("*.ctm"));
  const FolderBrowser::Selection three = counting.select(templates_.string());
  EXPECT_TRUE(three.okEnabled);
  EXPECT_EQ(three.count, 3);
  EXPECT_EQ(three.status, "Found 3 matching file(s)");

  const FolderBrowser::Selection none = counting.select(empty_.string());
  EXPECT_FALSE(none.okEnabled);
  EXPECT_EQ(none.status, "No matching files found");

  EXPECT_FALSE(counting.select((temp_.path() / "missing").string()).okEnabled);
  EXPECT_FALSE(counting.select(templates_ / "A.ctm").okEnabled);  // not a folder

  // Without a mask even an empty folder is accepted, and the status stays blank.
  const FolderBrowser any(nullptr, "Pick");
  EXPECT_TRUE(any.select(empty_.string()).okEnabled);
  EXPECT_EQ(any.select(empty_.string()).status, "");
}

// The browser cannot be confirmed on a folder without matching files.
TEST_F(FolderBrowserTest, ChoosesOnlyFoldersItAccepts) {
  fw::ScriptedResponder responder;
  // One answer for each choose call: the empty folder is refused and gives no value, templates is
  // accepted, and nullopt stands for a cancelled box. The count of three below shows that a
  // refusal does not ask again.
  responder.choose(zString(empty_.string())).choose(zString(templates_.string())).choose(std::nullopt);
  FolderBrowser browser(nullptr, "Pick", zString("*.ctm"));
  EXPECT_FALSE(browser.choose().has_value());
  EXPECT_EQ(browser.choose(), zString(templates_.string()));
  EXPECT_FALSE(browser.choose().has_value());
  ASSERT_EQ(responder.asked().size(), 3u);
  EXPECT_EQ(responder.asked()[0].kind, "folder");
  EXPECT_EQ(responder.asked()[0].header, "Pick");
}

TEST_F(FolderBrowserTest, DirectorySelectionShowsAndBrowsesFolders) {
  Filename folder;
  folder.setFolder(empty_.string());
  // The name part serves as the mask for the list; the folder part is the starting folder and,
  // after a confirmed dialog, the result.
  folder.setNameExt("*.ctm");
  fw::ScriptedResponder responder;
  responder.drive([&](fw::Dialog& d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Choose Templates");
    EXPECT_EQ(fw::controlText(&d, kInstruction), "Select a folder.");
    EXPECT_EQ(fw::controlText(&d, kFolder), empty_.string() + "/");
    EXPECT_TRUE(listed(d).empty());
    fw::pressButton(&d, kBrowse);
    EXPECT_EQ(fw::controlText(&d, kFolder), templates_.string() + "/");
    EXPECT_EQ(listed(d), (std::vector<std::string>{"A.ctm", "b.ctm", "c.CTM"}));
    fw::pressButton(&d, 1);
  });
  // Consumed by the Browse button inside the callback, which runs only once ask opens the dialog.
  responder.choose(zString(templates_.string()));
  DirectorySelectionDialog dialog(nullptr, folder, "Select a folder.", "Choose Templates", "Browse title");
  EXPECT_TRUE(dialog.ask());
  // folder(false) leaves off the trailing slash that the dialog's folder text shows.
  EXPECT_EQ(folder.folder(false), templates_.string());
  const auto& asked = responder.asked();
  // Searched by kind, so the check does not depend on where the entry stands among those recorded.
  const auto browse = std::find_if(asked.begin(), asked.end(), [](const fw::AskedItem& a) { return a.kind == "folder"; });
  ASSERT_NE(browse, asked.end());
  EXPECT_EQ(browse->header, "Browse title");
  EXPECT_EQ(browse->message, "*.ctm");
}

TEST_F(FolderBrowserTest, DirectorySelectionCancelled) {
  Filename folder;
  folder.setFolder(templates_.string());
  folder.setNameExt("*.ctm");
  fw::ScriptedResponder responder;
  responder.drive([](fw::Dialog& d) {
    // The empty title passed below gives this default title.
    EXPECT_EQ(d.windowTitle().toStdString(), "Directory Selection");
    // Button 2 cancels, so ask returns false; button 1 in the test above confirms.
    fw::pressButton(&d, 2);
  });
  DirectorySelectionDialog dialog(nullptr, folder, "Select a folder.", "", "Browse");
  EXPECT_FALSE(dialog.ask());
}

}  // namespace
