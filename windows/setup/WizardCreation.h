// Making the badge database the creation wizard gathered: the descriptor
// from the wizard's values, the field assignments of its one design, then
// the table, the photo folder and the .idc file.
#pragma once

#include "platform/framework/zString.h"

#include <functional>

class DatabaseCreationWizard;
class dbData;

struct WizardCreationSteps {
  // Relates the design's areas to the new fields; false when the user left
  // without saving, which ends the creation.
  std::function<bool(dbData&)> assignFields;
  std::function<void(const zString& text)> showPleaseWait;
};

// True when the table and the .idc file were made. On false nothing of this
// run stays behind (the steps that failed said why).
bool createFromWizard(dbData& database, const DatabaseCreationWizard& wizard, const WizardCreationSteps& steps);
