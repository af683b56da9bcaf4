// Merge texts and photo files of the open database: markers replaced by the
// current record's values, marker names swapped between field names and
// display names, where a record's photo files live and how they are removed.
#include "database/MergeTexts.h"
#include "database/PhotoStore.h"

#include "foundation/DateEdit.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// In Windows-1252 each marker is a single byte, so the code below can compare and cut the text
// char by char.
constexpr char kFieldOpen = '\xAB';   // «
constexpr char kFieldClose = '\xBB';  // »
constexpr char kUserOpen = '\x8B';    // ‹
constexpr char kUserClose = '\x9B';   // ›

zString upper(zString text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

bool sameNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// A file named base.* (or base alone), compared without case.
bool namedLike(const std::string& file, const std::string& base) {
  if (file.size() < base.size() || !sameNoCase(file.substr(0, base.size()), base)) return false;
  // With base "12" this accepts "12" and "12.jpg" but not "123.jpg".
  return file.size() == base.size() || file[base.size()] == '.';
}

// Works on one folder level. Links are tested first because is_regular_file() follows them to
// their target. A folder that can't be read yields an end iterator, so the loop doesn't run.
void deletePlainFiles(const fs::path& folder, const std::string& base) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    if (entry.is_symlink(ec) || !entry.is_regular_file(ec)) continue;
    if (namedLike(entry.path().filename().string(), base)) fs::remove(entry.path(), ec);
  }
}

}  // namespace

// A key of 0 or less means the photo folder itself; key 7 means its subfolder "7".
zString photoKeyFolder(const Filename& folder, int key) {
  Filename place = folder;
  if (key > 0) place.appendFolder(std::to_string(key), true);
  return place.folder();
}

// Either separator counts, whatever the platform: "a\b/c.jpg" gives "c.jpg". The extension stays,
// and a name that would mean a folder gives an empty text.
zString PhotoStore::photoBaseName(const zString& stored) {
  const std::size_t slash = stored.find_last_of("/\\");
  zString base = slash == zString::npos ? stored : stored.substr(slash + 1);
  if (base == "." || base == "..") base.clear();
  return base;
}

zString PhotoStore::photoFileExtension() const {
  static const char* const extensions[] = {".PCX", ".PC_", ".JPG", ".FIF", ".PNG"};
  const int32_t type = descriptor_.options().compressionType;
  return type >= 0 && type < 5 ? extensions[type] : ".PCX";
}

// Cuts the text into pieces: an opening marker starts a new one, a closing marker ends the current
// one. "Hi «Name»!" becomes "Hi ", "«Name»" and "!". flush() then replaces a piece that starts
// with an opening marker and copies the others unchanged.
zString MergeTexts::expandMergeText(const zString& text) const {
  zString result;
  zString piece;
  const auto flush = [&] {
    if (piece.size() >= 1 && (piece[0] == kFieldOpen || piece[0] == kUserOpen)) {
      // The name runs between the markers; without its closing marker the
      // piece's last character is still cut off.
      const zString name = piece.size() >= 2 ? piece.substr(1, piece.size() - 2) : zString();
      result += piece[0] == kFieldOpen ? fieldValueText(name) : descriptor_.userDataValue(name);
    } else {
      result += piece;
    }
    piece.clear();
  };
  for (const char c : text) {
    if ((c == kFieldOpen || c == kUserOpen) && !piece.empty()) flush();
    piece += c;
    if (c == kFieldClose || c == kUserClose) flush();
  }
  if (!piece.empty()) flush();
  return result;
}

zString MergeTexts::fieldValueText(const zString& name, const dbRecord* buffer) const {
  const dbRecord& r = buffer ? *buffer : table_.record();
  const int32_t i = descriptor_.fieldIndex(name);
  if (i < 0) {
    // Of the special columns just the first, the record key, has a merge text; the others and
    // unknown names give an empty one.
    if (descriptor_.specialColumnIndex(name, false) != 0) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64, table_.recordKey(&r));
    return text;
  }
  // A buffer made before the field was added holds no value for it.
  if (i >= r.fieldCapacity()) return {};
  const FieldDefinition& f = descriptor_.fields().fields[static_cast<std::size_t>(i)];
  // A number and the missing-value mark share the slot, so the mark is tested before the bytes are
  // read as a double.
  if (f.type != FieldDefinition::kText && r.fieldIsNoData(i)) return {};
  // A fill character of 0 would put NULs into the text.
  const char fill = f.fillCharacter ? static_cast<char>(f.fillCharacter) : ' ';
  if (f.type == FieldDefinition::kNumeric) {
    // The longest finite result is a sign, 309 digits, a point and 30 decimals: 341 characters and
    // the closing zero.
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", static_cast<int>(std::min<uint32_t>(f.length, 30)), r.fieldNumber(i));
    zString value = text;
    const std::size_t width = std::min<uint32_t>(f.fixedLength, 255);
    if (width > 1 && value.size() < width) {
      // The fill goes behind a minus sign: -3.5 in width 6 with fill 0 becomes -003.5.
      const std::size_t sign = value[0] == '-' ? 1 : 0;
      value.insert(sign, width - value.size(), fill);
    }
    return value;
  }
  if (f.type == FieldDefinition::kCounter) {
    const double number = r.fieldNumber(i);
    // Converting a double outside the target's range is undefined, so NaN, infinities and
    // negatives become 0 and large finite values stop at 4294967295.
    const uint32_t counter = std::isfinite(number) && number > 0
                                 ? static_cast<uint32_t>(std::min(number, 4294967295.0))
                                 : 0;
    zString value = std::to_string(counter);
    const std::size_t width = std::min<uint32_t>(f.fixedLength, 255);
    if (width > 1 && value.size() < width) value.insert(0, width - value.size(), fill);
    return value;
  }
  const zString stored = r.fieldText(i);
  if (stored == dbRecord::kNoData) return {};
  const int baseYear = static_cast<int>(descriptor_.options().century);
  switch (f.kind) {
    case FieldDefinition::kDate: return DateEdit(baseYear, 0).storageToLongText(stored);
    case FieldDefinition::kTime: return TimeEdit(descriptor_.options().showSeconds != 0, 0).storageToLongText(stored);
    case FieldDefinition::kTimestamp: return DateTimeEdit(baseYear, descriptor_.options().showSeconds != 0, 0).storageToLongText(stored);
    case FieldDefinition::kLogical: return stored == "T" ? f.trueLabel : f.falseLabel;
    default: return stored;
  }
}

// Field markers alone are handled; user-data markers are copied. For a field LNAME with the alias
// Last name, toNames turns «Last name» into «LNAME», and false does the reverse. A name that no
// field has comes back as it was.
void MergeTexts::renameFieldMarkers(zString& text, bool toNames) const {
  zString out;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i++];
    out += c;
    if (c != kFieldOpen) continue;
    const std::size_t close = text.find(kFieldClose, i);
    // A marker left open keeps the rest of the text as it is.
    if (close == zString::npos) continue;
    const zString name = text.substr(i, close - i);
    out += toNames ? descriptor_.fields().nameFromDisplay(name) : descriptor_.fields().displayFromName(name);
    out += kFieldClose;
    i = close + 1;
  }
  text = out;
}

zString PhotoStore::photoFilePath() const {
  const zString stored = table_.record().photo();
  Filename path;
  const bool hasFolder = stored.find_first_of("/\\") != zString::npos;
  // A folder in the stored value counts just when long photo names are on; otherwise the bare name
  // is placed in the photo folder.
  if (descriptor_.options().longPhotoNames && hasFolder) {
    path.setPath(stored);
  } else {
    path = descriptor_.photoFolder();
    path.setNameExt(photoBaseName(stored));
  }
  path.setExtension(photoFileExtension());
  return path.fullPath();
}

// A quote is doubled to stay part of the SQL text: O'Neil.jpg is searched as 'O''NEIL.%'. Both
// sides are upper-cased, so case doesn't matter, and neither does the extension.
int64_t PhotoStore::countPhotoName(const zString& name) {
  zString base = upper(Filename(photoBaseName(name)).name());
  zString literal;
  for (const char c : base) {
    literal += c;
    if (c == '\'') literal += '\'';
  }
  const std::string condition = "UCASE(" + table_.connection().quoteIdentifier(descriptor_.specialColumns()[1].name) + ") like '" + literal + ".%'";
  return table_.connection().countRecords(descriptor_.location().table, descriptor_.specialColumns()[0].name, &condition);
}

void PhotoStore::deletePhotoFiles(const zString& name) {
  // Only the record's own files: a value naming another folder or a
  // wildcard must not reach other files.
  zString base = photoBaseName(name);
  // Cut at the first dot, so "12.v2.jpg" gives "12" and stands for the files "12.*".
  base = base.substr(0, base.find('.'));
  // An empty base would match names that begin with a dot.
  if (base.empty() || base.find_first_of("*?") != zString::npos) return;
  const std::string folder = descriptor_.photoFolder().fullPath();
  if (folder.empty()) return;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return;
  deletePlainFiles(folder, base);
  // The subfolders named by key lie one level down; deeper ones are not entered.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
    if (!entry.is_symlink(ec) && entry.is_directory(ec)) deletePlainFiles(entry.path(), base);
}

void PhotoStore::emptyFolders() {
  const Filename& photoFolder = descriptor_.photoFolder();
  Filename folder = photoFolder;
  folder.deleteMatching("*");
  for (const PhotoName* holder : descriptor_.photoNames().holders()) {
    // Keys of 0 or less have no subfolder of their own; the main folder is already done.
    if (holder->key <= 0) continue;
    Filename sub = photoFolder;
    sub.appendFolder(std::to_string(holder->key), true);
    sub.deleteMatching("*");
  }
}
