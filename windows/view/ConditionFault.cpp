/*
 * Turns the message id of a refused condition into a warning box, and returns silently for one
 * that was accepted.
 */
#include "windows/view/ConditionFault.h"

#include "foundation/MessageDialog.h"
#include "platform/framework/Resources.h"
#include "resources/Ids.h"

void reportConditionFault(const ConditionResult& result) {
  if (result.ok()) return;
  showMessage(ids::str::kErrorHeader, fw::loadString(result.messageId), ids::help::kAddingCriterion,
              MessageStyle::kWarningOk);
}
