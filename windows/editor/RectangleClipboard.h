// The rectangle clipboard file: cut and copied rectangles, kept for pasting
// through a file (magic, count, one object reference per rectangle).
#pragma once

#include "design/DataRectangle.h"

#include <memory>
#include <string>
#include <vector>

namespace rectangle_clipboard {

constexpr int32_t kMagic = 6484258;        // 0x0062F122: count, then the rectangles
constexpr int32_t kSingleMagic = 4426215;  // 0x004389E7: exactly one rectangle, no count

// Writes the rectangles, in order, to a new file at `path`; a file that
// could not be written whole is deleted. False then.
bool write(const std::string& path, const std::vector<DataRectangle*>& rectangles);
// The rectangles of the stream; none when its first value is neither magic
// or when reading fails anywhere.
std::vector<std::unique_ptr<DataRectangle>> read(ObjectStream& stream);
std::vector<std::unique_ptr<DataRectangle>> read(const std::string& path);

}  // namespace rectangle_clipboard
