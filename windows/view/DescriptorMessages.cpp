/*
 * Turns the reasons for which a badge database cannot be read, opened, bound or saved into message
 * boxes, and supplies the questions asked while opening one. The two tell functions switch on the
 * reason, fill names and limits into a string resource where the text needs them, and return
 * without a box for kNone. openQuestionBoxes() packs its boxes as callbacks, so that the opening
 * code can ask without knowing how the user is reached. saveDescriptor() joins a save with the
 * telling of its failure.
 */
#include "windows/view/DescriptorMessages.h"

#include "foundation/MessageDialog.h"
#include "foundation/TextFill.h"
#include "platform/framework/Resources.h"
#include "resources/Ids.h"

#include <string>

namespace {

constexpr int kPictureNotFoundHelp = 10000;

// The word naming an SQL type in the wrong-type message.
int32_t typeWordId(int16_t type) {
  switch (type) {
    case SQL_DOUBLE: return 25198;
    case SQL_DATE: return 25294;
    case SQL_TIME: return 25295;
    case SQL_TIMESTAMP: return 25296;
    case SQL_VARCHAR: return 25199;
    // Types without a word of their own share this one, so the message always has something to
    // name.
    default: return 25297;
  }
}

}  // namespace

void tellColumnProblem(const ColumnProblem& problem) {
  namespace str = ids::str;
  // Each reason except kNone fills this text, and the single call at the end shows it.
  zString second;
  switch (problem.reason) {
    case ColumnProblem::kNone: return;
    case ColumnProblem::kMissing: second = fillText(fw::loadString(str::kFieldMissing), {problem.column}); break;
    case ColumnProblem::kCatalogUnreadable:
      second = fillText(fw::loadString(str::kColumnsUnreadable), {problem.catalogError});
      break;
    case ColumnProblem::kTooShort:
      second = fillText(fw::loadString(str::kTooShort), {problem.column, std::to_string(problem.minLength)});
      break;
    case ColumnProblem::kWrongType:
      // The word names the type that was expected, not the one the column has.
      second = fillText(fw::loadString(str::kWrongType), {problem.column, fw::loadString(typeWordId(problem.expectedType))});
      break;
  }
  showMessage(str::kErrorHeader, second, 0, MessageStyle::kQuestionOk);
}

// Each reason shows its own box, since header, help topic and style differ. The switch has no
// default, so a reason added without a case would be passed over in silence.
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
  // The callbacks capture nothing, so they stay valid after this function has returned.
  dbData::OpenQuestions ask;
  ask.moveCentury = [](uint32_t stored, uint32_t current) {
    const zString c = std::to_string(current);
    // The current century is passed twice, because the text takes it in two places after the
    // stored one.
    const zString question = fillText(fw::loadString(ids::str::kDatabaseCenturyQuestion), {std::to_string(stored), c, c});
    // Only Yes gives true; any other end of the box counts as a refusal.
    return showMessage(ids::str::kWarningHeader, question, 0, MessageStyle::kQuestionYesNo) == IDYES;
  };
  ask.openMovedSource = [](const zString& source, const zString& target, const zString& known) {
    const zString question = fillText(fw::loadString(ids::str::kSourceTargetMoved), {source, target, known});
    return showMessage(ids::str::kWarningHeader, question, 0, MessageStyle::kQuestionYesNo) == IDYES;
  };
  // Returns no answer: the user is told of the missing picture, not asked about it.
  ask.pictureMissing = [](const zString& name) {
    showMessage(ids::str::kBitmapNotFound, name, kPictureNotFoundHelp, MessageStyle::kQuestionOk);
  };
  return ask;
}

bool saveDescriptor(BadgeDescriptor& descriptor, bool backup) {
  DescriptorProblem why;
  if (descriptor.save({}, backup, &why)) return true;
  // The box comes before the return, so a caller that gets false need not report the failure
  // again.
  tellDescriptorProblem(why);
  return false;
}
