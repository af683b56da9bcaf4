/*
 * Asks whether to run the photo check, shows its progress and reports the outcome, while the work
 * itself is done by `PhotoStore`. The store reports back through three callbacks that open,
 * advance and close the boxes. A descriptor problem is passed on after each of the two calls into
 * the store, before the function decides how to go on.
 */
#include "windows/view/IntegrityCheck.h"
#include "windows/view/DescriptorMessages.h"

#include "database/PhotoStore.h"
#include "foundation/MessageDialog.h"
#include "foundation/ProgressBox.h"
#include "foundation/TextFill.h"
#include "platform/framework/Resources.h"
#include "resources/Ids.h"

#include <memory>

namespace {

using ids::str::kNoticeHeader, ids::str::kWarningHeader, ids::str::kCheckingNames, ids::str::kFoundDuplicates,
    ids::str::kFilesMoved, ids::str::kNoErrors, ids::str::kAskCheck, ids::str::kSearching,
    ids::str::kSomeNotMoved;

}  // namespace

void runIntegrityCheck(PhotoStore& photos) {
  using Stage = PhotoStore::IntegrityStage;
  using Outcome = PhotoStore::IntegrityResult::Outcome;
  DescriptorProblem why;
  const bool wanted = photos.integrityCheckWanted(&why);
  // Done before the early return, so that a problem is told even when no check is wanted.
  tellDescriptorProblem(why);
  if (!wanted) return;
  if (showMessage(kWarningHeader, fw::loadString(kAskCheck), 0, MessageStyle::kQuestionYesNo) != IDYES) return;

  // One box at a time: a percentage bar, or the wait box of the search.
  std::unique_ptr<ProgressBox> bar;
  // Both pointers are captured by reference in the callbacks, so they must live until
  // `checkIntegrity` has returned.
  std::unique_ptr<MessageDialog> wait;
  PhotoStore::IntegrityProgress progress;
  progress.began = [&](Stage stage, std::size_t shared) {
    if (stage == Stage::kSearching) {
      const zString header = fw::loadString(kWarningHeader);
      const zString searching = fw::loadString(kSearching);
      wait = std::make_unique<MessageDialog>(nullptr, header.c_str(), searching.c_str(), 0, MessageStyle::kInformationWait);
      return;
    }
    // `shared` matters only for the duplicates text, where a count of 3 is filled in as "3".
    const zString first = stage == Stage::kCheckingNames
                              ? fw::loadString(kCheckingNames)
                              : fillText(fw::loadString(kFoundDuplicates), {std::to_string(shared)});
    bar = std::make_unique<ProgressBox>(nullptr, first.c_str(), "");
  };
  progress.percent = [&](int percent) {
    // The search has no bar, so a percentage arriving during it is dropped.
    if (bar) bar->setPercent(percent);
  };
  progress.ended = [&] {
    // Either box may be the open one; resetting an empty pointer does nothing.
    bar.reset();
    wait.reset();
  };
  const PhotoStore::IntegrityResult result = photos.checkIntegrity(progress, &why);
  tellDescriptorProblem(why);
  switch (result.outcome) {
    case Outcome::kNotRun: return;
    case Outcome::kNoErrors: showMessage(kNoticeHeader, fw::loadString(kNoErrors), 0, MessageStyle::kInformationOk); return;
    case Outcome::kFilesMoved:
    case Outcome::kSomeNotMoved:
      showMessage(kWarningHeader,
                  fillText(fw::loadString(result.outcome == Outcome::kFilesMoved ? kFilesMoved : kSomeNotMoved),
                           {result.reportFile}),
                  0, MessageStyle::kQuestionOk);
      return;
  }
}
