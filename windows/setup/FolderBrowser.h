// Choosing a folder: the folder browser that counts the files matching a
// pattern in the selected folder (and opens only on a folder that holds
// some), and the "Directory Selection" dialog that shows a folder's
// matching files and browses for another.
#pragma once

#include "foundation/Filename.h"
#include "platform/framework/Dialog.h"

#include <optional>
#include <vector>

class FolderBrowser {
 public:
  // Without a pattern every folder may be chosen.
  FolderBrowser(QWidget* owner, zString title, std::optional<zString> pattern = std::nullopt);

  // What the browser shows while a folder is selected.
  struct Selection {
    bool okEnabled = false;
    int count = 0;
    zString status;  // empty without a pattern
  };
  Selection select(const zString& folder) const;

  // The chosen folder, or nothing when the user cancelled.
  std::optional<zString> choose(const zString& startFolder = {});

 private:
  QWidget* owner_;
  zString title_;
  std::optional<zString> pattern_;
};

// The names (with extension) of the plain files of `folder` matching its
// name and extension pattern, sorted without regard to case.
std::vector<zString> matchingFileNames(const Filename& folder);

class DirectorySelectionDialog : public fw::Dialog {
 public:
  // `folder` holds the folder and the pattern (as name and extension); an
  // empty caption keeps "Directory Selection".
  DirectorySelectionDialog(QWidget* parent, Filename& folder, const zString& instruction, const zString& caption,
                           const zString& browseTitle);

  // Runs modally; true when the user pressed OK. The folder is then the
  // Filename's.
  bool ask();
  bool accepted() const { return accepted_; }

  void onButton(int id) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();

  Filename& folder_;
  zString browseTitle_;
  bool accepted_ = false;
};
