// The descriptor side of creating a badge database: its table and its
// first descriptor file.
#include "database/dbData.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

int16_t familyOfField(const FieldDefinition& field) {
  if (field.type != FieldDefinition::kText) return kFamilyNumeric;
  switch (field.kind) {
    case FieldDefinition::kDate: return kFamilyDate;
    case FieldDefinition::kTime: return kFamilyTime;
    case FieldDefinition::kTimestamp: return kFamilyTimestamp;
    default: return kFamilyText;
  }
}

// The first name of the table, its special columns and its fields that the
// driver would cut, with the driver's limit.
std::optional<std::pair<zString, int64_t>> nameTooLong(const BadgeDescriptor& descriptor, dbConnection& connection) {
  // The server would cut a longer name and then not find its own table.
  std::vector<std::pair<std::string, bool>> names{{descriptor.location().table, true}};
  for (const SpecialColumn& c : descriptor.specialColumns()) names.emplace_back(c.name, false);
  for (const FieldDefinition& field : descriptor.fields().fields) names.emplace_back(field.name, false);
  for (const auto& [name, isTable] : names)
    if (const int64_t limit = connection.exceededIdentifierLimit(descriptor.location().dataSource, name, isTable))
      return std::pair{zString(name), limit};
  return std::nullopt;
}

}  // namespace

bool BadgeTable::namesFitTheDriver() { return !nameTooLong(descriptor_, connection_); }

bool BadgeTable::createTable() {
  if (!namesFitTheDriver()) return false;
  std::vector<ColumnDescription> columns;
  auto add = [&](const zString& name, int16_t family, int size, int16_t preferred) {
    std::string type;
    if (connection_.typeText(descriptor_.location().dataSource, family, type, size, preferred) == 0) return false;
    columns.push_back({name, type});
    return true;
  };
  // Key, photo file, template, changed: numbers without size, texts with
  // their lengths.
  for (std::size_t i = 0; i < descriptor_.specialColumns().size(); ++i) {
    const SpecialColumn& c = descriptor_.specialColumns()[i];
    const bool text = i == 1 || i == 3;
    if (!add(c.name, text ? kFamilyText : kFamilyNumeric, text ? c.length : 0, c.sqlType)) return false;
  }
  for (const FieldDefinition& field : descriptor_.fields().fields)
    if (!add(field.name, familyOfField(field), static_cast<int>(field.length), field.sqlType)) return false;
  return connection_.createTableWithIndex(descriptor_.location().table, descriptor_.location().dataSource, columns.data(), static_cast<int>(columns.size())) == 1;
}

// A new database makes its table before its descriptor, and never over a
// table that exists: a failure leaves no descriptor, table or photo folder
// of its own behind, and a database it replaces stays whole until then.
bool dbData::createTable(DescriptorProblem* why) {
  if (const auto tooLong = nameTooLong(descriptor_, connection_)) {
    if (why) *why = {DescriptorProblem::kNameTooLong, tooLong->first, {}, tooLong->second};
    return false;
  }
  return table_.createTable();
}

bool dbData::createNewTableAndSave(DescriptorProblem* why) {
  const TableLocation& location = descriptor_.location();
  dbConnection& connection = connection_;
  if (connection.findTable(location.table, location.dataSource, nullptr) == 1) {
    if (why) *why = {DescriptorProblem::kTableExists, location.table};
    return false;
  }
  std::error_code ec;
  const std::string photoFolder = descriptor_.photoFolder().fullPath();
  const bool hadPhotoFolder = std::filesystem::is_directory(photoFolder, ec);
  // A folder of that name beside no descriptor is not the photo folder of
  // a database this one replaces: its files are someone else's.
  const bool replacesDatabase = std::filesystem::is_regular_file(descriptor_.ownFile(), ec);
  photos_.makePhotoFolder();
  // Only an empty folder of this run goes; remove() leaves any other.
  auto undoFolder = [&] {
    if (!hadPhotoFolder) std::filesystem::remove(photoFolder, ec);
  };
  if (!createTable(why)) {
    undoFolder();
    return false;
  }
  if (!descriptor_.save({}, true, why)) {
    connection.dropTable(location.table, location.dataSource);
    undoFolder();
    return false;
  }
  // The photos of a database this one replaces go with it.
  if (replacesDatabase) photos_.emptyFolders();
  // Open later tells when the data source was pointed elsewhere meanwhile.
  keepSourceTarget(dbConnection::dataSourceTarget(location.dataSource));
  return true;
}

bool dbData::createTableAndSave(bool isNew, DescriptorProblem* why) {
  if (isNew) return createNewTableAndSave(why);
  if (!descriptor_.save({}, true, why)) return false;
  const TableLocation& location = descriptor_.location();
  connection_.dropTable(location.table, location.dataSource);
  if (!createTable(why)) return false;
  // Open later tells when the data source was pointed elsewhere meanwhile.
  keepSourceTarget(dbConnection::dataSourceTarget(location.dataSource));
  return true;
}
