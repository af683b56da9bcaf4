#include "app/ShellCommands.h"

#include "app/MainFrame.h"
#include "app/TwainSource.h"
#include "foundation/MessageDialog.h"
#include "foundation/ResourceString.h"
#include "platform/help/HelpLink.h"
#include "platform/mci/VideoBoard.h"
#include "platform/twain/Twain.h"

namespace {
constexpr int kInformationOk = 0x40;
}  // namespace

void tellNotAvailable(QWidget* parent) {
  ResourceStringCache::Scope scope;
  MessageDialog box(parent, ResourceStringCache::text(25068), ResourceStringCache::text(25917), 0, kInformationOk);
}

void installShellCommands(MainFrame& frame) {
  frame.setOperation(102, [&frame] { frame.openDatabase(nullptr); });
  frame.setOperation(104, [&frame] { frame.exitProgram(); });
  frame.setOperation(119, [&frame] {
    if (Twain* twain = frame.twain()) {
      frame.setVideoBoard(nullptr);
      selectTwainSource(*twain, &frame);
    }
  });
  frame.setOperation(133, [&frame] { frame.toggleAutoFillIn(); });
  frame.setOperation(560, [] { HelpLink::showContents(); });
  frame.setOperation(3300, [&frame] { frame.cascade(); });
  frame.setOperation(3301, [&frame] { frame.tile(); });
  frame.setOperation(3302, [&frame] { frame.arrangeIcons(); });
  for (int key : {4900, 4901, 4902, 4903, 4908})
    frame.setOperation(key, [&frame, key] { frame.forwardEditCommand(key); });
}

void installNotAvailableCommands(MainFrame& frame) {
  for (int command : MainFrame::commandIds())
    if (!frame.hasOperation(command)) frame.setOperation(command, [&frame] { tellNotAvailable(&frame); });
  if (!frame.openDatabaseOperation)
    frame.openDatabaseOperation = [&frame](const zString*) { tellNotAvailable(&frame); };
}
