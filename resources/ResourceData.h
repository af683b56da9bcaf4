// The resources compiled into the program (generated from resources/ by the
// resource compiler at build time).
#pragma once

#include <cstddef>

namespace fw::resdata {

struct StringEntry {
  int id;
  const char* text;  // Windows-1252 bytes
  unsigned length;
};

// A dialog, menu, accelerator table or bitmap in its text form (UTF-8).
struct TextEntry {
  const char* type;  // "dialog", "menu", "accelerators", "bitmap"
  const char* file;  // path below resources/
  const char* text;
};

// Sorted by id; every id once.
extern const StringEntry kStrings[];
extern const std::size_t kStringCount;
extern const TextEntry kTexts[];
extern const std::size_t kTextCount;

}  // namespace fw::resdata
