#include "windows/view/DescriptorMessages.h"

#include "foundation/MessageDialog.h"
#include "foundation/TextFill.h"
#include "platform/framework/Resources.h"
#include "resources/Ids.h"

#include <string>

namespace {

constexpr int kPictureNotFoundHelp = 10000;

}  // namespace

void tellDescriptorProblem(const DescriptorProblem& problem) {
  namespace str = ids::str;
  switch (problem.reason) {
    case DescriptorProblem::kNone: return;
    case DescriptorProblem::kNotBadgeDatabase:
      showMessage(str::kInvalidFile, fw::loadString(str::kNotBadgeDatabase), 0, MessageStyle::kQuestionOk);
      return;
    case DescriptorProblem::kTooNew:
      showMessage(str::kErrorHeader, fw::loadString(str::kTooNew), 0, MessageStyle::kQuestionOk);
      return;
    case DescriptorProblem::kUnreadable:
      showMessage(str::kErrorReading, fw::loadString(str::kReadOsError), ids::help::kErrorReading, MessageStyle::kQuestionOk);
      return;
    case DescriptorProblem::kUnwritable:
      showMessage(str::kErrorCreating, fw::loadString(str::kWriteOsError), ids::help::kErrorCreating, MessageStyle::kQuestionOk);
      return;
    case DescriptorProblem::kFractalCompression:
      showMessage(str::kErrorHeader, fw::loadString(str::kFractal), 0, MessageStyle::kQuestionOk);
      return;
    case DescriptorProblem::kTableMissing:
      showMessage(str::kErrorHeader, fillText(fw::loadString(str::kTableMissing), {problem.name, problem.dataSource}),
                  ids::help::kTableMissing, MessageStyle::kQuestionOk);
      return;
    case DescriptorProblem::kNotBadgeDriver:
      showMessage(str::kErrorHeader, fw::loadString(str::kNotAccessDriver), 0, MessageStyle::kQuestionOk);
      return;
    case DescriptorProblem::kNameTooLong:
      showMessage(str::kErrorHeader,
                  fillText(fw::loadString(str::kNameTooLong), {problem.name, zString(std::to_string(problem.limit))}), 0,
                  MessageStyle::kWarningOk);
      return;
    case DescriptorProblem::kTableExists:
      showMessage(str::kErrorHeader, fillText(fw::loadString(str::kTableExists), {problem.name}), 0,
                  MessageStyle::kWarningOk);
      return;
  }
}

dbData::OpenQuestions openQuestionBoxes() {
  dbData::OpenQuestions ask;
  ask.moveCentury = [](uint32_t stored, uint32_t current) {
    const zString c = std::to_string(current);
    const zString question = fillText(fw::loadString(ids::str::kDatabaseCenturyQuestion), {std::to_string(stored), c, c});
    return showMessage(ids::str::kWarningHeader, question, 0, MessageStyle::kQuestionYesNo) == IDYES;
  };
  ask.openMovedSource = [](const zString& source, const zString& target, const zString& known) {
    const zString question = fillText(fw::loadString(ids::str::kSourceTargetMoved), {source, target, known});
    return showMessage(ids::str::kWarningHeader, question, 0, MessageStyle::kQuestionYesNo) == IDYES;
  };
  ask.pictureMissing = [](const zString& name) {
    showMessage(ids::str::kBitmapNotFound, name, kPictureNotFoundHelp, MessageStyle::kQuestionOk);
  };
  return ask;
}

bool saveDescriptor(BadgeDescriptor& descriptor, bool backup) {
  DescriptorProblem why;
  if (descriptor.save({}, backup, &why)) return true;
  tellDescriptorProblem(why);
  return false;
}
