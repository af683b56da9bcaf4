// The size of a user-size badge (dialog 3024): width and height in inches,
// or millimetres while the metric setting is on, never below a quarter of an
// inch; a size can be saved to a .siz file and loaded from one.
#pragma once

#include "design/Card.h"
#include "design/CustomSizeFile.h"
#include "platform/framework/Dialog.h"

#include <functional>

class CustomSizeDialog : public fw::Dialog {
 public:
  static constexpr float kMinimumInches = 0.25f;

  // `size` in design units; `supervisor`: may overwrite an existing file.
  CustomSizeDialog(QWidget* parent, StreamSize size, bool supervisor);

  // Runs the dialog and answers size().
  StreamSize ask();
  // The size the dialog ended with, in design units: the one it was given
  // until a size passed the minimum check. The entered hundredths survive
  // the float form (3.38 gives 338).
  StreamSize size() const;
  // The working values in inches (what the edits show after a Load).
  CustomCardSize shownValues() const { return values_; }

  // OK, and Escape and the close box with it, end only on a checked size.
  void onButton(int id) override;
  void loadSizeFile();
  void saveSizeFile();

  // The folder of the last .siz file chosen during the run.
  static zString& lastSizeFolder();

 private:
  // The edits read back into the working values; false when an edit
  // refuses its text.
  bool readEdits();
  bool checkMinimum() const;
  zString startFolder() const;

  CustomCardSize values_;
  CustomCardSize accepted_;
  bool supervisor_;
};

// What the typed Card constructor asks for a user-size design: the dialog
// over `parent`; the level is asked when the dialog opens.
Card::CustomSizeDialog customSizeAsker(QWidget* parent, std::function<bool()> supervisor);
