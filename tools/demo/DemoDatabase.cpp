/*
 * Builds a small badge database from fixed lists: a descriptor with four fields, sort keys and one
 * card design, its table on the given data source, and records with drawn portraits.
 * makeDemoDatabase runs the steps in order and stops at the first failure with a text that names
 * it. The descriptor is completed before createTableAndSave writes it, and the table is bound
 * before the first record goes in. Names, departments and pictures follow from the record number
 * alone, so a repeated run gives the same people.
 */
#include "tools/demo/DemoDatabase.h"

#include "database/dbData.h"
#include "design/Barcode.h"
#include "design/Card.h"
#include "design/DataRectangle.h"
#include "design/myFontSpec.h"
#include "photo/DibImage.h"
#include "photo/PhotoCodec.h"
#include "platform/odbc/OdbcInstaller.h"

#include <array>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr std::array<const char*, 8> kFirstNames = {"Ada", "Grace", "Alan", "Edsger", "Barbara", "Donald", "Frances", "Ken"};
constexpr std::array<const char*, 8> kLastNames = {"Lovelace", "Hopper", "Turing", "Dijkstra", "Liskov", "Knuth", "Allen", "Thompson"};
constexpr std::array<const char*, 4> kDepartments = {"Engineering", "Research", "Operations", "Security"};

// Field numbers, used both in the sort entries and in setFieldText, so their order must match the
// array of names and lengths in makeDemoDatabase.
enum Field { kFirstName, kLastName, kBadgeNumber, kDepartment, kFieldCount };

zString marker(const char* name) { return zString("\xAB") + name + "\xBB"; }

constexpr DisplayColor kCardColour{232, 240, 250, 0};

DataRectangle* addRectangle(Card& card, int32_t kind, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  auto* rect = new DataRectangle(kind, StreamPoint{left, top}, StreamPoint{right, bottom}, 0, 10);
  rect->backgroundColour = kCardColour;
  card.addRectangle(rect);
  return rect;
}

void addText(Card& card, int32_t top, int32_t bottom, const zString& text, int32_t tenths, int32_t weight) {
  DataRectangle* r = addRectangle(card, kKindText, 125, top, 328, bottom);
  r->mergeText = text;
  r->font = std::make_unique<myFontSpec>("Liberation Sans", 0, tenths, nullptr, weight);
}

// A horizontal credit-card badge: the photo at the left, name, department
// and badge number beside it, the badge number again as a Code 128.
Card staffBadge() {
  Card card(kHorizontalCreditCard);
  card.front->backgroundColour = kCardColour;
  // The photo ends at 115 and the texts and bar code begin at 125. Its box is 100 by 130, close to
  // the 3 to 4 shape of the portraits.
  DataRectangle* photo = addRectangle(card, kKindPhoto, 15, 20, 115, 150);
  photo->hasBorder = 1;
  addText(card, 20, 60, marker("First Name") + " " + marker("Last Name"), 140, 700);
  addText(card, 62, 92, marker("Department"), 100, 400);
  addText(card, 94, 122, "No. " + marker("Badge Number"), 100, 400);
  DataRectangle* code = addRectangle(card, kKindBarcode, 125, 132, 328, 198);
  code->barcode = BarcodeData(kCode128, 0, 2, 1);
  code->mergeText = marker("Badge Number");
  return card;
}

// A head and shoulders on a backdrop whose colour changes with the record.
DibImage portrait(int record) {
  constexpr int kWidth = 240, kHeight = 320;
  DibImage picture(kWidth, kHeight, 24);
  DibView view(picture.block());
  // The remainders keep the three values within a byte (155 to 215, 155 to 185, 140 to 220), and
  // the combination repeats after 60 records. Record 7 gives 155, 170 and 180.
  const uint8_t backdrop[3] = {static_cast<uint8_t>(215 - 20 * (record % 4)), static_cast<uint8_t>(185 - 15 * (record % 3)),
                               static_cast<uint8_t>(140 + 20 * (record % 5))};
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = picture.block().data() + view.rowOffset(y) + 3 * static_cast<std::size_t>(x);
      // Ellipse tests in whole percent. The head is centred at 120, 120 with half axes 62 and 78:
      // on its middle row x = 181 gives 96 and is inside, x = 182 gives 100 and is not. The
      // shoulders are centred at y = 330, below the picture, so only their top shows, from row 206
      // down.
      const int hx = x - 120, hy = y - 120, sx = x - 120, sy = y - 330;
      const bool head = hx * hx * 100 / (62 * 62) + hy * hy * 100 / (78 * 78) < 100;
      const bool shoulders = sx * sx * 100 / (115 * 115) + sy * sy * 100 / (125 * 125) < 100;
      // Blue, green, red.
      if (head) p[0] = 150, p[1] = 180, p[2] = 225;
      else if (shoulders) p[0] = 90, p[1] = 60, p[2] = 40;
      else p[0] = backdrop[0], p[1] = backdrop[1], p[2] = backdrop[2];
    }
  return picture;
}

}  // namespace

std::string demoDataSourceName(const std::string& databaseFile) {
  for (int n = 1; n <= 99; ++n) {
    const std::string name = n == 1 ? std::string("Marquellinor Demo") : "Marquellinor Demo " + std::to_string(n);
    // A source without a Driver entry counts as free. The paths are compared as text, so the same
    // file spelled differently does not match.
    if (OdbcInstaller::readKey(name, "Driver").empty() || OdbcInstaller::readKey(name, "Database") == databaseFile)
      return name;
  }
  return {};
}

std::string demoFirstName(int record) { return kFirstNames[static_cast<std::size_t>(record) % kFirstNames.size()]; }

std::string demoLastName(int record) {
  std::string name = kLastNames[static_cast<std::size_t>(record) % kLastNames.size()];
  // Both name lists hold eight entries, so the pairs repeat every eight records and the number
  // sets them apart: records 0 to 7 have no suffix, record 9 is Hopper 2.
  if (const int round = record / static_cast<int>(kLastNames.size())) name += " " + std::to_string(round + 1);
  return name;
}

std::string makeDemoDatabase(const DemoDatabase& demo) {
  dbData db;
  db.reset(kFieldCount);
  const std::array<std::pair<const char*, int16_t>, kFieldCount> fields = {
      {{"First Name", 20}, {"Last Name", 24}, {"Badge Number", 10}, {"Department", 20}}};
  dbStruct definitions = db.descriptor().fields();
  for (int i = 0; i < kFieldCount; ++i) {
    FieldDefinition& f = definitions.fields[static_cast<std::size_t>(i)];
    f = {};
    f.name = fields[static_cast<std::size_t>(i)].first;
    f.length = fields[static_cast<std::size_t>(i)].second;
  }
  // One position for each field and the four special columns, 0 meaning no key. Entries are field
  // numbers plus one, so 2 and then 1 sort by last name, then first name.
  definitions.sortEntries.assign(kFieldCount + 4, 0);
  definitions.sortEntries[0] = kLastName + 1;
  definitions.sortEntries[1] = kFirstName + 1;
  db.descriptor().setFields(definitions);
  TableLocation location = db.descriptor().location();
  location.table = demo.table;
  location.driver = demo.driver;
  location.dataSource = demo.dataSource;
  db.descriptor().setLocation(location);
  db.descriptor().setCompressionType(PhotoCodec::kPng);
  db.descriptor().setOwnFile(demo.descriptorPath);
  const fs::path descriptor(demo.descriptorPath);
  const fs::path photos = descriptor.parent_path() / (descriptor.stem().string() + db.descriptor().photoPathSuffix());
  std::error_code ec;
  fs::create_directories(photos, ec);
  if (ec) return "cannot make the photo folder " + photos.string() + ": " + ec.message();
  Filename photoFolder = db.descriptor().photoFolder();
  photoFolder.setPath(photos.string() + "/");
  db.descriptor().setPhotoFolder(photoFolder);
  db.descriptor().setDesign(0, staffBadge());
  db.descriptor().setDesignName("Staff Badge", 0);

  if (!db.createTableAndSave(true)) return "cannot write " + demo.descriptorPath + " and its badge table";
  if (db.table().connectTable() != 1) return "cannot bind the badge table " + demo.table;
  PhotoCodec codec(false);
  for (int i = 0; i < demo.records; ++i) {
    // Otherwise a record past demo.photos, for which setRecordPhoto is not called, could carry the
    // photo of the one before.
    db.table().clearRecord();
    db.table().setRecordKey(i + 1);
    char number[16];
    // Numbers start at 1, like the record key: MQ00001. From 100000 on they grow to eight
    // characters, still within the field length of 10.
    std::snprintf(number, sizeof number, "MQ%05d", i + 1);
    db.table().setFieldText(kFirstName, demoFirstName(i));
    db.table().setFieldText(kLastName, demoLastName(i));
    db.table().setFieldText(kBadgeNumber, number);
    db.table().setFieldText(kDepartment, kDepartments[static_cast<std::size_t>(i) % kDepartments.size()]);
    if (i < demo.photos) {
      DibImage picture = portrait(i);
      // The photo file is written before its record is inserted, so a failed save leaves no record
      // that names a missing picture.
      if (codec.savePhoto(picture, (photos / number).string(), db.descriptor().options().compressionType) != 0)
        return std::string("cannot save the photo of ") + number;
      db.table().setRecordPhoto(number);
    }
    if (!db.table().insertRecord(false)) return std::string("cannot insert the record ") + number;
  }
  db.table().closeTable();
  return {};
}
