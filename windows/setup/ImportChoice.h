// Naming the delimited text file that fills a new badge table: the file,
// its delimiter and whether its first line holds titles, on the wizard's
// last page or in a dialog of its own before the expert screens. The
// columns feed the user fields in their order.
#pragma once

#include "windows/setup/ImportFieldList.h"
#include "platform/framework/Dialog.h"

// Readies the choice's controls on `dialog` (a delimiter of one character,
// ',' at first).
void prepareImportChoice(fw::Dialog& dialog);
// Browse: a text file chosen in the file dialog goes to the file control.
void browseImportFile(fw::Dialog& dialog, const zString& startFolder);
// The settings the controls name; no file named gives an empty file name.
// A typed name is taken from the folder the program runs in now.
ImportSettings importChoiceOf(fw::Dialog& dialog);

class ImportChoiceDialog : public fw::Dialog {
 public:
  ImportChoiceDialog(QWidget* parent, const zString& startFolder);
  // False for Cancel.
  bool ask(ImportSettings& settings);
  void onButton(int id) override;

 private:
  zString startFolder_;
};
