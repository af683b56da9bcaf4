// The small dialogs of the design window: the choice made when a changed
// design of the database is closed, and the name of a design.
#pragma once

#include "design/Card.h"
#include "platform/framework/Dialog.h"

#include <memory>

// Save Badge Design Changes.
class SaveDesignChangesDialog : public fw::Dialog {
 public:
  SaveDesignChangesDialog(QWidget* parent, bool databaseHasRecords);
  // Runs the dialog: the chosen button's id (kOverwrite, kDiscard or kAddNew
  // of ids::ctl::SaveDesignChanges), or 0 for Cancel.
  int choose();
  // Whether the current badge is to take the new design (kAddNew only).
  bool setCurrentBadge() const { return setCurrent_ != 0; }
  void onButton(int id) override;

 private:
  void choiceChanged();
  bool hasRecords_;
  int choice_ = 0;  // position in kOverwrite, kDiscard, kAddNew
  int setCurrent_ = 0;
};

// Give a Name to this Template: OK only, and only for a name
// that is not blank, so that no design is stored without one.
class TemplateNameDialog : public fw::Dialog {
 public:
  TemplateNameDialog(QWidget* parent, const zString& initialName = {});
  // Runs the dialog and answers the entered name; empty only when the
  // dialog ended without OK.
  zString ask();

 private:
  zString name_;
};

// The open-file dialog for a badge template file (*.ctm), starting in
// `folder` or, when that is empty, in the badge-database folder. False for
// Cancel.
bool chooseTemplateFile(QWidget* parent, const zString& folder, zString& path);

// Reads a template file and tells the user what was wrong with it: a file
// that could not be read, each picture it names that was found nowhere.
std::unique_ptr<Card> openDesignFile(const zString& path);
