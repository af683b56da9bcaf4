// Typed and imported date, time and timestamp texts through every parser
// and conversion of the formatters.
#include "foundation/DateEdit.h"
#include "platform/win/Regional.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The first byte sets up the run and the rest is the text. For 0x31, 49 % 3 is 1, which picks the
// dotted German style; bit 0x10 lets the date be empty and bit 0x20 sets the first flag of the
// time edit.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const win::RegionalSettings settings[] = {
      {"M/d/yy", "h:mm:ss tt", "AM", "PM"}, {"dd.MM.yyyy", "HH:mm:ss", "", ""}, {"dd-MMM-yy", "H.mm", "a", "p"}};
  win::setRegionalOverride(settings[data[0] % 3]);
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  DateEdit date(2000, data[0] & 0x10 ? DateTimeFormatter::kEmptyAllowed : 0);
  TimeEdit time((data[0] & 0x20) != 0, 0);
  DateTimeEdit stamp(1900, (data[0] & 0x40) != 0, 0);
  for (DateTimeFormatter* f : {static_cast<DateTimeFormatter*>(&date), static_cast<DateTimeFormatter*>(&time),
                               static_cast<DateTimeFormatter*>(&stamp)}) {
    int start = 0, end = 0;
    // A refusal must select a range within the text, 0 <= start <= end <= size. Negative values
    // are ruled out before the cast to an unsigned size.
    if (f->validate(text, start, end) == false &&
        (start < 0 || end < start || static_cast<std::size_t>(end) > text.size()))
      __builtin_trap();
    f->toStorage(text);
    f->storageToDisplay(text);
    f->displayToPacked(text);
    f->storageToLongText(text);
  }
  return 0;
}
