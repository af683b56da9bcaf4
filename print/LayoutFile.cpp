#include "print/LayoutFile.h"

#include "database/BadgeDescriptor.h"
#include "foundation/Filename.h"
#include "platform/win/FileSystem.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace layoutfile {

namespace {

// The stored forms, by the version their header names, and what each one
// added. The old header reads as the first; a header without a number as 0.
constexpr double kOldHeaderForm = 1;        // margins, gaps, grid, crop marks
constexpr double kMagneticForm = 2;         // magnetic encoding
constexpr double kBackArrangementForm = 2.2;  // where backs print, mirrored backs
constexpr double kHeaderFooterForm = 4;     // printer name, header and footer lines
constexpr double kSidesForm = 5;
constexpr double kOrientationForm = 6;      // orientation and copies

// Layout files are the user's own documents, readable like any other.
constexpr unsigned kFileMode = 0644;

// A text read whole: an empty one in the file clears the value instead of
// leaving the old text (the stream keeps its target for a count of 0).
void readText(ObjectStream& stream, zString& target) {
  zString text;
  stream.readString(text);
  if (stream.good()) target = text;
}

// A font reference; a null reference leaves the font as it is.
void readFont(ObjectStream& stream, std::unique_ptr<myFontSpec>& holder, myFontSpec& font) {
  myFontSpec* read = new myFontSpec(font);
  stream.readObjectRef(read);
  holder.reset(read);
  if (read && stream.good()) font = *read;
}

}  // namespace

std::optional<float> headerVersion(const zString& header) {
  if (header == kOldHeader) return 1.0f;
  const std::string_view words(kHeaderWords);
  if (header.compare(0, words.size(), words) != 0) return std::nullopt;
  const std::string_view rest = std::string_view(header).substr(words.size());
  const std::size_t digit =
      std::find_if(rest.begin(), rest.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) -
      rest.begin();
  // Scanned like atof, but without regard to the locale's decimal point.
  double version = 0;
  if (digit < rest.size()) std::from_chars(rest.data() + digit, rest.data() + rest.size(), version);
  return static_cast<float>(version);
}

void write(ObjectStream& s, const PrintLayout& layout) {
  s.writeString(kHeader);
  s.writeFloat(layout.leftMargin);
  s.writeFloat(layout.topMargin);
  s.writeFloat(layout.horizontalGap);
  s.writeFloat(layout.verticalGap);
  s.writeInt(layout.selection);
  s.writeInt(layout.rows);
  s.writeInt(layout.columns);
  s.writeInt(layout.cropMarks);
  s.writeInt(layout.firstPosition);
  s.writeInt(layout.firstPositionOnPageOneOnly);
  s.writeInt(layout.magneticMode);
  s.writeInt(layout.backArrangement);
  s.writeInt(layout.mirrorBacks);
  s.writeString(layout.printerName);
  s.writeString(layout.headerText);
  s.writeObjectRef(&layout.headerFont);
  s.writeColor(layout.headerColour);
  s.writeString(layout.footerText);
  s.writeObjectRef(&layout.footerFont);
  s.writeColor(layout.footerColour);
  s.writeInt(layout.sidesMode);
  s.writeInt(layout.orientation);
  s.writeUInt(layout.copies);
}

std::string bytesOf(const PrintLayout& layout) {
  ObjectStream stream = ObjectStream::intoMemory();
  write(stream, layout);
  return stream.bytes();
}

Read fromBytes(std::string bytes, PrintLayout& layout, int32_t printerOrientation) {
  ObjectStream s = ObjectStream::fromBytes(std::move(bytes));
  zString header;
  s.readString(header);
  const std::optional<float> found = headerVersion(header);
  if (!s.good() || !found) return Read::kInvalid;
  const double v = *found;

  PrintLayout read = layout;
  s.readFloat(read.leftMargin);
  s.readFloat(read.topMargin);
  s.readFloat(read.horizontalGap);
  s.readFloat(read.verticalGap);
  int32_t selection = 0;  // stored, but loading a layout never changes it
  s.readInt(selection);
  s.readInt(read.rows);
  s.readInt(read.columns);
  s.readInt(read.cropMarks);
  read.firstPosition = 1;
  read.firstPositionOnPageOneOnly = 1;
  // Every form after the old header's has the first position.
  if (v > kOldHeaderForm) {
    s.readInt(read.firstPosition);
    s.readInt(read.firstPositionOnPageOneOnly);
    // Cells count from 1: a damaged count below that would take the print
    // dialog's arithmetic out of range.
    read.firstPosition = std::max(read.firstPosition, 1);
  }
  read.magneticMode = PrintLayout::kNoEncoding;
  if (v >= kMagneticForm) s.readInt(read.magneticMode);
  read.backArrangement = PrintLayout::kFrontsOnly;
  read.mirrorBacks = 0;
  if (v >= kBackArrangementForm) {
    s.readInt(read.backArrangement);
    s.readInt(read.mirrorBacks);
  }
  std::unique_ptr<myFontSpec> headerFont, footerFont;
  if (v >= kHeaderFooterForm) {
    readText(s, read.printerName);
    readText(s, read.headerText);
    readFont(s, headerFont, read.headerFont);
    s.readColor(read.headerColour);
    readText(s, read.footerText);
    readFont(s, footerFont, read.footerFont);
    s.readColor(read.footerColour);
  }
  if (v >= kSidesForm) s.readInt(read.sidesMode);
  read.orientation = printerOrientation;
  read.copies = 1;
  if (v >= kOrientationForm) {
    s.readInt(read.orientation);
    s.readUInt(read.copies);
  }
  if (!s.good()) return Read::kDamaged;
  layout = read;
  return Read::kLoaded;
}

Read fromFile(const std::string& path, PrintLayout& layout, int32_t printerOrientation) {
  std::string bytes;
  if (win::readWholeFile(path, bytes) != win::FileRead::kRead) return Read::kCannotOpen;
  return fromBytes(std::move(bytes), layout, printerOrientation);
}

bool toFile(const std::string& path, const PrintLayout& layout) {
  return win::replaceFile(path, bytesOf(layout), kFileMode);
}

std::string defaultLayoutFolder(const BadgeDescriptor& descriptor) {
  Filename data;
  if (data.toDataFolder(nullptr, Filename::kProgramData)) return data.folder(false);
  if (descriptor.layoutsRoot().empty()) return {};
  return (fs::path(descriptor.layoutsRoot()) / "BadgeLayouts").string();
}

std::string defaultLayoutPath(const BadgeDescriptor& descriptor, bool fixedDesign) {
  const std::string name =
      fs::path(descriptor.ownFile()).stem().string() + std::to_string(descriptor.options().randomId) + (fixedDesign ? ".dly" : ".nly");
  return (fs::path(defaultLayoutFolder(descriptor)) / name).string();
}

std::string oldDefaultLayoutPath(const BadgeDescriptor& descriptor, bool fixedDesign) {
  return fs::path(descriptor.ownFile()).replace_extension(fixedDesign ? ".dly" : ".nly").string();
}

Save save(const std::string& path, const PrintLayout& layout, bool replaceExisting) {
  std::error_code ec;
  if (!replaceExisting && fs::exists(fs::path(path), ec)) return Save::kExists;
  return toFile(path, layout) ? Save::kWritten : Save::kNotWritten;
}

Read loadDefault(const BadgeDescriptor& descriptor, bool fixedDesign, PrintLayout& layout, int32_t printerOrientation) {
  std::error_code ec;
  std::string path = defaultLayoutPath(descriptor, fixedDesign);
  if (!fs::exists(path, ec)) path = oldDefaultLayoutPath(descriptor, fixedDesign);
  if (!fs::exists(path, ec)) return Read::kNoFile;
  return fromFile(path, layout, printerOrientation);
}

bool saveDefault(const BadgeDescriptor& descriptor, bool fixedDesign, const PrintLayout& layout) {
  const std::string folder = defaultLayoutFolder(descriptor);
  if (!folder.empty()) win::createFolders(folder);
  return toFile(defaultLayoutPath(descriptor, fixedDesign), layout);
}

}  // namespace layoutfile
