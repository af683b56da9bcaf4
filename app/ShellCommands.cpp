/*
 * Fills the frame's table of operations, keyed by command id, with small closures that call back
 * into the frame. They hold the frame by reference, so it has to outlive them.
 * installNotAvailableCommands looks at what is there already and fills the gaps, so its result
 * depends on when it runs.
 */
#include "app/ShellCommands.h"

#include "app/MainFrame.h"
#include "app/TwainSource.h"
#include "foundation/MessageDialog.h"
#include "foundation/ResourceString.h"
#include "platform/help/HelpLink.h"
#include "platform/mci/VideoBoard.h"
#include "platform/twain/Twain.h"
#include "resources/Ids.h"

namespace {
}  // namespace

void tellNotAvailable(QWidget* parent) {
  ResourceStringCache::Scope scope;
  MessageDialog box(parent, ResourceStringCache::text(ids::str::kNoticeHeader),
                    ResourceStringCache::text(ids::str::kNotAvailable), 0, MessageStyle::kInformationOk);
}

void installShellCommands(MainFrame& frame) {
  frame.setOperation(ids::cmd::kExit, [&frame] { frame.exitProgram(); });
  frame.setOperation(ids::cmd::kSetTwainSource, [&frame] {
    // Without a Twain object the command does nothing. Otherwise the frame's video board is set to
    // null before the source choice starts.
    if (Twain* twain = frame.twain()) {
      frame.setVideoBoard(nullptr);
      selectTwainSource(*twain, &frame);
    }
  });
  frame.setOperation(ids::cmd::kAutoFillIn, [&frame] { frame.toggleAutoFillIn(); });
  frame.setOperation(ids::cmd::kHelpContents, [] { HelpLink::showContents(); });
  frame.setOperation(ids::cmd::kCascade, [&frame] { frame.cascade(); });
  frame.setOperation(ids::cmd::kTile, [&frame] { frame.tile(); });
  frame.setOperation(ids::cmd::kArrangeIcons, [&frame] { frame.arrangeIcons(); });
  // `key` is captured by value, since the loop variable is gone when the operation runs.
  for (int key : {ids::cmd::kPaste, ids::cmd::kCopy, ids::cmd::kCut, ids::cmd::kDelete, ids::cmd::kNextItem})
    frame.setOperation(key, [&frame, key] { frame.forwardEditCommand(key); });
}

void installNotAvailableCommands(MainFrame& frame) {
  for (int command : MainFrame::commandIds())
    if (!frame.hasOperation(command)) frame.setOperation(command, [&frame] { tellNotAvailable(&frame); });
  // The open operation is a member outside the command table, so the loop above cannot reach it.
  if (!frame.openDatabaseOperation)
    frame.openDatabaseOperation = [&frame](const zString*) { tellNotAvailable(&frame); };
}
