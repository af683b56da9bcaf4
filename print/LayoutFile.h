// Page layout files: the layouts a user saves and loads (.lay) and the
// default layout of each badge database (.dly with a fixed design, .nly
// without), all in the same stream format. Reading and writing answer with
// what happened; the print window asks for the file and tells the user.
#pragma once

#include "print/PrintLayout.h"

#include <optional>
#include <string>

class BadgeDescriptor;

namespace layoutfile {

inline constexpr const char* kHeaderWords = "Marquellinor Printer Layout File";
inline constexpr const char* kOldHeader = "Marquellinor Print Layout File";
inline constexpr const char* kHeader = "Marquellinor Printer Layout File 6";

// The version a header names, or nothing for a header that is no layout's.
std::optional<float> headerVersion(const zString& header);

// The whole file in the newest form.
void write(ObjectStream& stream, const PrintLayout& layout);
std::string bytesOf(const PrintLayout& layout);

enum class Read { kLoaded, kCannotOpen, kInvalid, kDamaged, kNoFile };
// Reads a layout into `layout` only when the whole of it could be read:
// items an older version lacks take their defaults (the orientation the
// printer's) or keep the layout's values. The selection is never loaded.
Read fromBytes(std::string bytes, PrintLayout& layout, int32_t printerOrientation);
Read fromFile(const std::string& path, PrintLayout& layout, int32_t printerOrientation);
// Puts the layout in place of `path` at once, so that a failed write never
// leaves half a layout.
bool toFile(const std::string& path, const PrintLayout& layout);

enum class Save { kWritten, kNotWritten, kExists };
// Writes the layout at `path`; a file already there is replaced only when
// `replaceExisting` says so, and is otherwise answered with kExists.
Save save(const std::string& path, const PrintLayout& layout, bool replaceExisting);

// Where the default layout of the database of `descriptor` lives: its name and random id in the
// program's data folder, or in BadgeLayouts under the layouts root when the
// common folders are not in use.
std::string defaultLayoutFolder(const BadgeDescriptor& descriptor);
std::string defaultLayoutPath(const BadgeDescriptor& descriptor, bool fixedDesign);
// Where older installations kept it: beside the database file.
std::string oldDefaultLayoutPath(const BadgeDescriptor& descriptor, bool fixedDesign);

// The default layout of the open database; kNoFile when neither the
// current nor the old default file exists, else why it was not read.
Read loadDefault(const BadgeDescriptor& descriptor, bool fixedDesign, PrintLayout& layout, int32_t printerOrientation);
bool saveDefault(const BadgeDescriptor& descriptor, bool fixedDesign, const PrintLayout& layout);

}  // namespace layoutfile
