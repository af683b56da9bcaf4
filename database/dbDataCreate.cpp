// The descriptor side of creating a badge database: its table and its
// first descriptor file.
#include "database/dbData.h"

#include "foundation/MessageDialog.h"
#include "foundation/TextFill.h"
#include "platform/framework/Resources.h"
#include "resources/Ids.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using ids::str::kErrorHeader, ids::str::kNameTooLong;
constexpr int kStyleNameTooLong = 0x30;     // OK, exclamation icon

int16_t familyOfField(const FieldDefinition& field) {
  if (field.type != FieldDefinition::kText) return kFamilyNumeric;
  switch (field.kind) {
    case FieldDefinition::kDate: return kFamilyDate;
    case FieldDefinition::kTime: return kFamilyTime;
    case FieldDefinition::kTimestamp: return kFamilyTimestamp;
    default: return kFamilyText;
  }
}

}  // namespace

bool dbData::namesFitTheDriver() {
  // The server would cut a longer name and then not find its own table.
  std::vector<std::pair<std::string, bool>> names{{table, true}};
  for (const SpecialColumn& c : specialColumns) names.emplace_back(c.name, false);
  for (const FieldDefinition& field : fields.fields) names.emplace_back(field.name, false);
  for (const auto& [name, isTable] : names) {
    if (const int64_t limit = connection.exceededIdentifierLimit(dataSource, name, isTable)) {
      showMessage(kErrorHeader, fillText(fw::loadString(kNameTooLong),
                                         {zString(name), zString(std::to_string(limit))}),
                  0, kStyleNameTooLong);
      return false;
    }
  }
  return true;
}

bool dbData::createTable() {
  if (!namesFitTheDriver()) return false;
  std::vector<ColumnDescription> columns;
  auto add = [&](const zString& name, int16_t family, int size, int16_t preferred) {
    std::string type;
    if (connection.typeText(dataSource, family, type, size, preferred) == 0) return false;
    columns.push_back({name, type});
    return true;
  };
  // Key, photo file, template, changed: numbers without size, texts with
  // their lengths.
  for (std::size_t i = 0; i < specialColumns.size(); ++i) {
    const SpecialColumn& c = specialColumns[i];
    const bool text = i == 1 || i == 3;
    if (!add(c.name, text ? kFamilyText : kFamilyNumeric, text ? c.length : 0, c.sqlType)) return false;
  }
  for (const FieldDefinition& field : fields.fields)
    if (!add(field.name, familyOfField(field), static_cast<int>(field.length), field.sqlType)) return false;
  return connection.createTableWithIndex(table, dataSource, columns.data(), static_cast<int>(columns.size())) == 1;
}

bool dbData::createTableAndSave(bool isNew) {
  if (isNew) makePhotoFolder();
  if (!save({}, true)) return false;
  connection.dropTable(table, dataSource);
  if (isNew) {
    // A new database starts without photos: the photo folder and the
    // folders of the other holders are emptied.
    Filename folder = photoFolder;
    folder.deleteMatching("*");
    for (const PhotoName* holder : photoNames.holders()) {
      if (holder->key <= 0) continue;
      Filename sub = photoFolder;
      sub.appendFolder(std::to_string(holder->key), true);
      sub.deleteMatching("*");
    }
  }
  return createTable();
}
