// Custom card size files (.siz): a width and a height in inches, so that a
// size entered once can be reused for other designs.
#pragma once

#include <cstdint>
#include <string>

struct CustomCardSize {
  float width = 0;   // inches
  float height = 0;  // inches
};

namespace sizefile {

inline constexpr const char* kHeader = "Marquellinor Custom Card Size File";
inline constexpr int32_t kVersion = 1;

std::string bytesOf(const CustomCardSize& size);

enum class Read { kLoaded, kCannotOpen, kInvalid, kOtherVersion };
// Fills `size` only from a whole record of the known version whose values
// are both finite and above 0; otherwise `size` stays as it was. A file of
// another version (its header right) is kOtherVersion, read no further.
Read fromBytes(std::string bytes, CustomCardSize& size);
Read fromFile(const std::string& path, CustomCardSize& size);
// Puts the file in place at once: a failed write keeps the old file.
bool toFile(const std::string& path, const CustomCardSize& size);

}  // namespace sizefile
