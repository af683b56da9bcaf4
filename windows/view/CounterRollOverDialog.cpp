/*
 * Asks through four radio buttons bound to one number what to do with an outgrown counter, and
 * answers that number as the choice.
 */
#include "windows/view/CounterRollOverDialog.h"

#include "platform/framework/Application.h"

namespace {
using namespace ids::ctl::CounterRollOver;
}  // namespace

CounterRollOverDialog::CounterRollOverDialog(QWidget* parent, const zString& message)
    : fw::Dialog(parent, kTemplateId) {
  fw::setControlText(this, kMessage, message);
  // Listed in the order of the Choice values, because ask() casts the number straight to Choice.
  bindRadio({kResetCounter, kWidenField, kFloatingLength, kIgnoreCounter}, &choice_);
}

CounterRollOverDialog::Choice CounterRollOverDialog::ask() {
  run();
  // There is no Cancel: any end counts with the choice as it stands.
  if (result() != 1) storeControls();
  return static_cast<Choice>(choice_);
}

void CounterRollOverDialog::onButton(int id) {
  if (id == 9) {
    fw::showHelp(ids::help::kFieldTypeConversion);
    return;
  }
  fw::Dialog::onButton(id);
}
