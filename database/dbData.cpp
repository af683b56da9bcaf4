#include "database/dbData.h"

#include "foundation/MessageDialog.h"
#include "foundation/TextFill.h"
#include "platform/framework/Resources.h"
#include "platform/odbc/OdbcInstaller.h"
#include "platform/win/FileSystem.h"
#include "resources/Ids.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>

DEFINE_STORABLE(dbData)

namespace fs = std::filesystem;

namespace {

// String ids of the descriptor's messages.
using ids::str::kErrorCreating, ids::str::kErrorReading, ids::str::kErrorHeader, ids::str::kInvalidFile,
    ids::str::kNotBadgeDatabase, ids::str::kReadOsError, ids::str::kWriteOsError, ids::str::kWarningHeader,
    ids::str::kTableMissing, ids::str::kTooNew, ids::str::kDatabaseCenturyQuestion, ids::str::kFractal,
    ids::str::kNotAccessDriver;
constexpr int32_t kStyleMessage = 32;
constexpr int32_t kStyleQuestion = 36;
constexpr int32_t kFractalCompression = 3;
// Descriptors are shared by the workstations that use the database.
constexpr unsigned kDescriptorMode = 0644;

// The stored forms of the descriptor body, named by what each one added. The
// first numbering ran from 0 to 10; the second began at 5000.
enum DescriptorForm : uint32_t {
  kSingleDesignForm = 0,      // one design by reference, two special columns
  kSortTailForm = 1,          // four more sort entries after the special columns
  kDataSourceNameForm = 3,    // table, driver and data-source name; magnetic settings, dossier design
  kPhotoHoldersForm = 4,      // photo holders
  kReservedForm = 5,          // a reserved value
  kDoubleSidedForm = 6,       // double-sided, quoting, bar-code factor, century, seconds
  kOptionAForm = 7,
  kOptionBForm = 8,
  kFieldCountInStructForm = 10,  // the field count moved into the field definitions
  kLastFirstNumbering = 10,
  kIntegrityFlagForm = 11,    // integrity check due: every form of the second numbering has it
  kDataSourceBodyForm = 5000,  // the whole data-source definition
  kSpareForm = 5001,
  kRandomIdForm = 5003,
  kObjectListForm = 5004,
  kOptionCForm = 5005,
  kDossierRightsForm = 5006,  // option D, option E, supervisor-only dossier
  kMarkerForm = 5007,         // made-by-this-system marker
  kLongPhotoNamesForm = 5008,
  kSeparateTableForm = 5009,
  kPrintAndCaptureForm = 5010,
};
static_assert(kPrintAndCaptureForm == dbData::kVersion, "the newest form is the one written");

// Drivers of the forms before kDataSourceNameForm, by their stored code.
const char* oldDriverName(uint32_t code) {
  static const char* names[] = {
      "Microsoft Paradox Driver (*.db )", "Microsoft dBase Driver (*.dbf)",
      "Microsoft FoxPro Driver (*.dbf)",  "Microsoft FoxPro Driver (*.dbf)",
      "Microsoft Access Driver (*.mdb)",  "Microsoft Btrieve Driver (file.ddf)",
  };
  return code < std::size(names) ? names[code] : "";
}

bool equalNoCase(const zString& a, const zString& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

zString readText(ObjectStream& s) {
  zString value;
  s.readString(value);
  return value;
}

int32_t currentCentury() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return (local.tm_year + 1900) / 100 * 100;
}

bool isFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

std::string defaultLayoutsRoot() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return std::string(data) + "/Marquellinor";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/Marquellinor";
  return {};
}

}  // namespace

// -------------------------------------------------------------------- dbData

dbData::dbData() : century(static_cast<uint32_t>(currentCentury())), layoutsRoot(defaultLayoutsRoot()) {
  photoNames.clear();
}

dbData::~dbData() = default;

void dbData::reset(int32_t fieldCount) {
  static const SpecialColumn defaults[] = {
      {"Datakey", "Datakey", 1, 0}, {"PhotoFile", "PhotoFile", 0, 12},
      {"Template", "Template", 1, 0}, {"Changed", "Changed", 0, 1}};
  std::copy(std::begin(defaults), std::end(defaults), specialColumns.begin());
  specialColumnCount = 4;
  photoNames.reset();
  if (fieldCount > 0) fields.resize(fieldCount);
  dossierDesign = -1;
  selectedDesign = -1;
  doubleSided = 0;
  alwaysQuote = 0;
  connection.setQuoteAll(false);
  resaveNeeded = 0;
  barcodeFactor = 1.0f;
  recordSize = -1;
  randomId = 0;
  reserved = 0;
  optionB = 0;
  optionC = 0;
  optionE = 0;
  dossierSupervisorOnly = 0;
  integrityCheckDue = 0;
  marker = 1;
  longPhotoNames = 0;
  separateSpecialColumns = 0;
  while (objectList.removeFirst()) {
  }
  layoutsToMove = 0;
  currentRecord = 0;
}

void dbData::clearDesigns() {
  designs.clear();
  designNames = StringArray(kDesignStep);
  photoNames.reset();
}

void dbData::drawRandomId() {
  if (randomId != 0) return;
  std::minstd_rand generator(static_cast<uint32_t>(std::time(nullptr)));
  while (randomId == 0) randomId = static_cast<uint32_t>(generator() % 65535);
}

void dbData::persist(ObjectStream& s) {
  zStorable::persist(s);
  drawRandomId();
  if (s.isWriting())
    writeBody(s);
  else
    readBody(s);
}

void dbData::writeBody(ObjectStream& s) {
  userData.persist(s);
  photoFolder.persist(s);
  s.writeString(table);
  s.writeString(driver);
  dataSource.persist(s);
  s.writeString(photoExtension);
  s.writeInt(compressionType);
  fields.persist(s);
  writeStringArray(s, designNames);
  s.writeUInt(static_cast<uint32_t>(designs.size()));
  s.writeUInt(designsStep);
  for (const auto& card : designs) {
    if (card) {
      card->persist(s);
    } else {
      Card().persist(s);  // a slot never filled is written as an empty design
    }
  }
  s.writeShort(specialColumnCount);
  for (int i = 0; i < specialColumnCount; ++i) {
    const SpecialColumn& c = specialColumns[static_cast<std::size_t>(i)];
    s.writeString(c.name);
    s.writeString(c.label);
    s.writeInt(c.numeric);
    s.writeShort(c.length);
  }
  magnetic.persist(s);
  s.writeUInt(static_cast<uint32_t>(dossierDesign));
  photoNames.persist(s);
  s.writeInt(reserved);
  s.writeInt(doubleSided);
  s.writeInt(alwaysQuote);
  s.writeFloat(barcodeFactor);
  s.writeUInt(century);
  s.writeInt(showSeconds);
  s.writeUInt(optionA);
  s.writeInt(optionB);
  s.writeInt(integrityCheckDue);
  s.writeInt(0);  // spare
  s.writeUInt(randomId);
  objectList.persist(s);
  s.writeUInt(optionC);
  s.writeUInt(optionD);
  s.writeInt(optionE);
  s.writeInt(dossierSupervisorOnly);
  s.writeInt(marker);
  s.writeInt(longPhotoNames);
  s.writeInt(separateSpecialColumns);
  s.writeString(separateTable);
  s.writeInt(printAndCaptureForAll);
}

void dbData::readBody(ObjectStream& s) {
  const uint32_t v = fileVersion;
  if (!oldLayout) userData.persist(s);
  if (v >= kDataSourceNameForm)
    readLocation(s);
  else
    readOldLocation(s);
  if (oldLayout) userData.persist(s);
  photoExtension = readText(s);
  s.readInt(compressionType);
  fields.persist(s);
  if (v < kFieldCountInStructForm) {
    uint32_t count = 0;
    s.readUInt(count);
    // A count beyond the stored definitions is damaged data: keep what was read.
    if (count < static_cast<uint32_t>(fields.count())) fields.truncate(static_cast<int32_t>(count));
  }
  if (!s.good()) return;

  designs.clear();
  designNames = StringArray(kDesignStep);
  if (v == kSingleDesignForm)
    readSingleDesign(s);
  else if (!readDesigns(s))
    return;
  readFirstNumberingTail(s);
  readSecondNumberingTail(s);
}

// Table, driver and data source.
void dbData::readLocation(ObjectStream& s) {
  photoFolder.persist(s);
  table = readText(s);
  driver = readText(s);
  if (fileVersion >= kDataSourceBodyForm) {
    dataSource.persist(s);
  } else {
    dataSource = SQLDataSourceName();
    dataSource.name = readText(s);
  }
}

// The database file named the table, and a code named the driver.
void dbData::readOldLocation(ObjectStream& s) {
  Filename oldDatabaseFile;
  oldDatabaseFile.persist(s);
  table = oldDatabaseFile.name();
  photoFolder.persist(s);
  uint32_t driverCode = 0;
  s.readUInt(driverCode);
  driver = oldDriverName(driverCode);
  readText(s);
  dataSource = SQLDataSourceName();
}

void dbData::readSingleDesign(ObjectStream& s) {
  designNames[0] = readText(s);
  Card* card = nullptr;
  s.readObjectRef(card);
  if (card) designs.emplace_back(card);
  specialColumnCount = 2;
  resaveNeeded = 1;
}

// Designs and special columns; false when the stream cannot hold what they claim.
bool dbData::readDesigns(ObjectStream& s) {
  readStringArray(s, designNames);
  uint32_t count = 0;
  s.readUInt(count);
  s.readUInt(designsStep);
  if (!s.expectItems(count, 4)) return false;
  for (uint32_t i = 0; i < count && s.good(); ++i) {
    auto card = std::make_unique<Card>();
    card->persist(s);
    designs.push_back(std::move(card));
  }
  int16_t columns = 0;
  s.readShort(columns);
  if (s.good() && columns != 2 && columns != 4) {
    s.setError(ObjectStream::kIoError);
    return false;
  }
  specialColumnCount = columns;
  for (int i = 0; i < columns && s.good(); ++i) {
    SpecialColumn& c = specialColumns[static_cast<std::size_t>(i)];
    c.name = readText(s);
    c.label = readText(s);
    s.readInt(c.numeric);
    s.readShort(c.length);
  }
  if (fileVersion == kSortTailForm) {
    for (int i = 0; i < 4; ++i) {
      int16_t entry = 0;
      s.readShort(entry);
      fields.sortEntries[fields.sortEntries.size() - 4 + static_cast<std::size_t>(i)] = entry;
    }
    resaveNeeded = 1;
  }
  return true;
}

// What the forms of the first numbering added after the special columns.
void dbData::readFirstNumberingTail(ObjectStream& s) {
  const uint32_t v = fileVersion;
  if (v >= kDataSourceNameForm) {
    magnetic.persist(s);
    uint32_t dossier = 0;
    s.readUInt(dossier);
    dossierDesign = static_cast<int32_t>(dossier);
  } else {
    magnetic = MagneticData();
    dossierDesign = -1;
    resaveNeeded = 1;
  }
  photoNames.clear();
  if (v >= kPhotoHoldersForm) {
    photoNames.persist(s);
  } else {
    photoNames.reset();
    resaveNeeded = 1;
  }
  reserved = 0;
  if (v >= kReservedForm) s.readInt(reserved);
  else resaveNeeded = 1;
  if (v >= kDoubleSidedForm) {
    s.readInt(doubleSided);
    s.readInt(alwaysQuote);
    s.readFloat(barcodeFactor);
    s.readUInt(century);
    s.readInt(showSeconds);
  } else {
    doubleSided = 0;
    alwaysQuote = 1;
    resaveNeeded = 1;
  }
  optionA = 0;
  if (v >= kOptionAForm) s.readUInt(optionA);
  optionB = 0;
  if (v >= kOptionBForm) s.readInt(optionB);
}

// What the forms of the second numbering added.
void dbData::readSecondNumberingTail(ObjectStream& s) {
  const uint32_t v = fileVersion;
  integrityCheckDue = 1;
  if (v >= kIntegrityFlagForm) s.readInt(integrityCheckDue);
  if (v >= kSpareForm) {
    int32_t spare = 0;
    s.readInt(spare);
  }
  if (v >= kRandomIdForm) s.readUInt(randomId);
  while (objectList.removeFirst()) {
  }
  if (v >= kObjectListForm) {
    // The list is always empty in files of this system; what a foreign file
    // put there is read as owned objects and dropped.
    std::vector<zStorable*> foreign;
    persistObjectList(s, foreign);
    for (zStorable* object : foreign) delete object;
  }
  optionC = 0;
  if (v >= kOptionCForm) {
    s.readUInt(optionC);
    if (optionC > 100) optionC = 0;
  }
  optionD = 25;
  optionE = 0;
  dossierSupervisorOnly = 0;
  if (v >= kDossierRightsForm) {
    s.readUInt(optionD);
    s.readInt(optionE);
    s.readInt(dossierSupervisorOnly);
  }
  int32_t readMarker = 0;
  if (v >= kMarkerForm) s.readInt(readMarker);
  else resaveNeeded = 1;
  longPhotoNames = 0;
  if (v >= kLongPhotoNamesForm) s.readInt(longPhotoNames);
  else resaveNeeded = 1;
  separateSpecialColumns = 0;
  if (v >= kSeparateTableForm) {
    s.readInt(separateSpecialColumns);
    zString name = readText(s);
    if (!name.empty()) separateTable = name;
  }
  printAndCaptureForAll = 0;
  if (v >= kPrintAndCaptureForm) s.readInt(printAndCaptureForAll);
}

bool dbData::save(const std::string& path, bool backup) {
  const std::string target = path.empty() ? ownFile : path;
  if (target.empty()) return false;
  reserved = 0;
  marker = 1;
  doubleSided = currentDoubleSided;
  ObjectStream s = ObjectStream::intoMemory();
  s.writeString(kHeader);
  s.writeUInt(kVersion);
  persist(s);
  bool written = s.good();
  // The backup is a copy and the new file replaces the old one only when
  // whole, so that a failed write leaves the descriptor as it was.
  std::error_code ec;
  const std::string backupFile = fs::path(target).replace_extension(".bak").string();
  const bool backedUp = backup && fs::exists(target, ec);
  if (written && backedUp) {
    std::string old;
    fs::remove(backupFile, ec);
    written = win::readWholeFile(target, old) == win::FileRead::kRead &&
              win::replaceFile(backupFile, old, kDescriptorMode);
  }
  written = written && win::replaceFile(target, s.bytes(), kDescriptorMode);
  if (!written) {
    if (backedUp) fs::remove(backupFile, ec);  // the descriptor itself is still the old one
    showMessage(kErrorCreating, fw::loadString(kWriteOsError), ids::help::kErrorCreating, kStyleMessage);
    return false;
  }
  resaveNeeded = 0;
  return true;
}

bool dbData::fail() {
  clearDesigns();
  return false;
}

bool dbData::readDescriptor(const std::string& path) {
  ownFile = path;
  fileVersion = 0;
  {
    ObjectStream s(path, false);
    const zString header = readText(s);
    oldLayout = header == kHeaderOldLayout;
    const bool current = header == kHeader;
    if (s.good() && !current && header != kHeaderV0 && !oldLayout) {
      showMessage(kInvalidFile, fw::loadString(kNotBadgeDatabase), 0, kStyleMessage);
      return fail();
    }
    if (current) s.readUInt(fileVersion);
    if (s.good() && fileVersion > kVersion) {
      showMessage(kErrorHeader, fw::loadString(kTooNew), 0, kStyleMessage);
      return fail();
    }
    // Versions between the two numberings were never written.
    if (s.good() && fileVersion > kLastFirstNumbering && fileVersion < kDataSourceBodyForm) {
      showMessage(kInvalidFile, fw::loadString(kNotBadgeDatabase), 0, kStyleMessage);
      return fail();
    }
    clearDesigns();
    if (s.good()) persist(s);
    s.close();
    if (!s.good()) {
      showMessage(kErrorReading, fw::loadString(kReadOsError), ids::help::kErrorReading, kStyleMessage);
      return fail();
    }
  }
  connection.setQuoteAll(alwaysQuote != 0);
  if (compressionType == kFractalCompression) {
    showMessage(kErrorHeader, fw::loadString(kFractal), 0, kStyleMessage);
    return fail();
  }
  const auto centuryNow = static_cast<uint32_t>(currentCentury());
  if (century != centuryNow) {
    const zString c = std::to_string(centuryNow);
    const zString question = fillText(fw::loadString(kDatabaseCenturyQuestion), {std::to_string(century), c, c});
    if (showMessage(kWarningHeader, question, 0, kStyleQuestion) == IDYES) {
      century = centuryNow;
      resaveNeeded = 1;
    }
  }
  if (dataSource.name.empty()) dataSource.name = kDefaultDataSource;
  if (fileVersion < kDataSourceBodyForm) {
    // Data sources of the older program: the same source under a name ending
    // in "32", on the database file the old source names.
    zString databaseFile = OdbcInstaller::readKey(dataSource.name, "DBQ");
    if (databaseFile.empty()) databaseFile = OdbcInstaller::readKey(dataSource.name, "Database");
    const zString defaultDir = OdbcInstaller::readKey(dataSource.name, "DefaultDir");
    dataSource.name += "32";
    // The Access driver has no Linux form; its databases live on SQLite3.
    const zString repairDriver = equalNoCase(driver, kAccessDriver) ? zString("SQLite3") : driver;
    connection.repairDataSource(dataSource, databaseFile, repairDriver, defaultDir);
    resaveNeeded = 1;
  }
  photoColumnWidth = longPhotoNames ? 255 : 12;
  std::string catalog;
  if (connection.findTable(table, dataSource, &catalog) != 1) {
    showMessage(kErrorHeader, fillText(fw::loadString(kTableMissing), {table, dataSource.name}),
                ids::help::kTableMissing, kStyleMessage);
    return fail();
  }
  databaseName = catalog;
  if (!isBadgeDriver(driver)) {
    showMessage(kErrorHeader, fw::loadString(kNotAccessDriver), 0, kStyleMessage);
    return fail();
  }
  if (makePhotoFolder()) resaveNeeded = 1;
  // The connection answers the documented caps where a driver answers 0.
  maxOrderByColumns = static_cast<int32_t>(connection.driverLimit(SQL_MAX_COLUMNS_IN_ORDER_BY));
  userFieldLimit = std::max<int32_t>(
      static_cast<int32_t>(connection.driverLimit(SQL_MAX_COLUMNS_IN_TABLE)) - specialColumnCount, 0);
  const zString folder = Filename(ownFile).folder();
  for (uint32_t i = 0; i < designs.size() && i < designNames.count(); ++i)
    if (designs[i] && !designNames.at(i).empty()) designs[i]->resolveBitmapPaths(folder);
  if (fileVersion < kRandomIdForm) moveOldLayouts();  // later layouts carry the random id
  if (resaveNeeded) save(path, true);
  return true;
}

void dbData::moveOldLayouts() {
  const fs::path descriptor(ownFile);
  std::error_code ec;
  if (layoutsRoot.empty()) return;
  const fs::path folder = fs::path(layoutsRoot) / "BadgeLayouts";
  for (const char* extension : {".dly", ".nly"}) {
    const fs::path layout = fs::path(descriptor).replace_extension(extension);
    if (!fs::exists(layout, ec)) continue;
    fs::create_directories(folder, ec);
    const fs::path target =
        folder / (descriptor.stem().string() + std::to_string(randomId) + extension);
    fs::remove(target, ec);
    fs::rename(layout, target, ec);
    if (ec) {
      // Another file system: copy, then remove the original.
      ec.clear();
      fs::copy_file(layout, target, ec);
      if (!ec) fs::remove(layout, ec);
    }
    if (!ec) resaveNeeded = 1;
  }
}

int32_t dbData::readUserData(const std::string& path) {
  ObjectStream s(path, false);
  const zString header = readText(s);
  int32_t answer = 1;
  if (header == kHeader || header == kHeaderV0) {
    if (header == kHeader) {
      uint32_t version = 0;
      s.readUInt(version);
    }
    userData.persist(s);
    answer = 0;
  }
  if (!s.good()) {
    showMessage(kErrorReading, fw::loadString(kReadOsError), ids::help::kErrorReading, kStyleMessage);
    return 0;
  }
  return answer;
}

bool dbData::makePhotoFolder() {
  const std::string current = photoFolder.fullPath();
  if (isFolder(current)) return false;
  const fs::path descriptor(ownFile);
  Filename place;
  std::string base;
  // Server databases (PostgreSQL) name a database, not a file: only an
  // existing folder counts.
  if (connection.dataSourceFolder(dataSource, place) == 1) base = place.folder(false);
  if (!isFolder(base)) {
    base = descriptor.parent_path().string();
    if (!isFolder(base)) return false;
  }
  const std::string candidate = (fs::path(base) / (descriptor.stem().string() + photoPathSuffix)).string() + "/";
  bool changed = false;
  if (!equalNoCase(candidate, current)) {
    photoFolder = Filename();
    photoFolder.setPath(candidate);
    changed = true;
  }
  std::error_code ec;
  fs::create_directories(candidate, ec);
  return changed;
}

bool dbData::isBadgeDriver(const zString& name) {
  for (const char* known : {kAccessDriver, "SQLite3", "PostgreSQL ANSI", "PostgreSQL Unicode"})
    if (equalNoCase(name, known)) return true;
  return false;
}

// ------------------------------------------------------------------- designs

int32_t dbData::designCount() const {
  int32_t named = 0;
  for (uint32_t i = 0; i < designNames.count(); ++i)
    if (!designNames.at(i).empty()) ++named;
  return named;
}

int32_t dbData::firstFreeDesign() const {
  for (uint32_t i = 1; i < designNames.count(); ++i)
    if (designNames.at(i).empty()) return static_cast<int32_t>(i);
  return static_cast<int32_t>(designNames.count());
}

int32_t dbData::recordDesignIndex() const {
  if (specialColumnCount != 4) return 0;
  const double number = currentTemplateNumber;
  if (!(number >= 0) || number >= static_cast<double>(designs.size())) return 0;
  return static_cast<int32_t>(number);
}

int32_t dbData::currentDesignIndex() const {
  if (selectedDesign != -1)
    return selectedDesign >= 0 && selectedDesign < static_cast<int32_t>(designs.size()) ? selectedDesign : 0;
  return recordDesignIndex();
}

Card* dbData::designByIndex(int32_t n) const {
  if (designs.empty()) return nullptr;
  if (n < 0) n = currentDesignIndex();
  if (n >= static_cast<int32_t>(designs.size())) return nullptr;
  return designs[static_cast<std::size_t>(n)].get();
}

const zString* dbData::designName(int32_t n) const {
  if (n < 0) n = recordDesignIndex();
  if (n >= static_cast<int32_t>(designNames.count())) return nullptr;
  return &designNames.at(static_cast<uint32_t>(n));
}

void dbData::setDesignName(const zString& name, int32_t n) {
  if (n < 0) n = recordDesignIndex();
  designNames[static_cast<uint32_t>(n)] = name;
}

void dbData::setDesign(int32_t n, const Card& card) {
  if (n < 0) n = recordDesignIndex();
  if (static_cast<std::size_t>(n) >= designs.size()) designs.resize(static_cast<std::size_t>(n) + 1);
  designs[static_cast<std::size_t>(n)] = std::make_unique<Card>(card);
}

bool dbData::currentDesignHasPhoto() const {
  const Card* card = designByIndex(-1);
  return card && card->findRectangleOfKind(3) != nullptr;
}

// ------------------------------------------------- fields and special columns

int32_t dbData::fieldIndex(const zString& name) const {
  for (int32_t i = 0; i < fields.count(); ++i) {
    const zString& field = fields.fields[static_cast<std::size_t>(i)].name;
    if (!field.empty() && equalNoCase(field, name)) return i;
  }
  return -1;
}

int32_t dbData::specialColumnIndex(const zString& text, bool byLabel) const {
  for (int32_t i = 0; i < specialColumnCount; ++i) {
    const SpecialColumn& c = specialColumns[static_cast<std::size_t>(i)];
    if (equalNoCase(byLabel ? c.label : c.name, text)) return i;
  }
  return -1;
}

zString dbData::userDataCaption(int32_t i) {
  if (i < 0 || i >= UserData::kItems) return {};
  return fw::loadString(UserData::kCaptionIds[i]);
}

int32_t dbData::userDataIndex(const zString& caption) {
  for (int32_t i = 0; i < UserData::kItems; ++i)
    if (userDataCaption(i) == caption) return i;
  return UserData::kItems;
}

zString dbData::userDataValue(const zString& caption) const {
  const int32_t i = userDataIndex(caption);
  return i < UserData::kItems ? userData.items[static_cast<std::size_t>(i)] : zString();
}

bool dbData::firstSpecialColumn(SpecialColumn& out) {
  specialColumnWalk = 0;
  return nextSpecialColumn(out);
}

bool dbData::nextSpecialColumn(SpecialColumn& out) {
  const int32_t count = std::clamp<int32_t>(specialColumnCount, 0, static_cast<int32_t>(specialColumns.size()));
  if (specialColumnWalk < 0 || specialColumnWalk >= count) return false;
  out = specialColumns[static_cast<std::size_t>(specialColumnWalk++)];
  return true;
}

bool dbData::canReviseFields() const {
  return columnsFound == fields.count() + specialColumnCount && !columnMismatch && separateSpecialColumns == 0;
}

void dbData::editUserInformation() {
  int32_t headerUnknown = 0;
  std::error_code ec;
  if (!ownFile.empty() && fs::is_regular_file(ownFile, ec)) headerUnknown = readUserData(ownFile);
  if (!notifications.editUserInformation) return;
  const int32_t answer = notifications.editUserInformation(userData.items);
  if (answer < 0) return;
  if (answer == 1 || headerUnknown == 1) save({}, true);
  if (notifications.refreshView) notifications.refreshView();
}

// ------------------------------------------------------------ design windows

void dbData::closeDesignWindows() {
  if (!notifications.closeDesignWindow) return;
  for (std::size_t i = 0; i < designs.size(); ++i) {
    const zString* name = designName(static_cast<int32_t>(i));
    if (name && !name->empty() && designs[i]) notifications.closeDesignWindow(static_cast<int32_t>(i), *designs[i]);
  }
}

int32_t dbData::purgePhotoKeys() {
  std::vector<int32_t> unused;
  for (int32_t key = photoNames.firstKey(); key != -1; key = photoNames.nextKey()) {
    if (key == 0) continue;
    bool used = false;
    for (std::size_t i = 0; i < designs.size() && !used; ++i) {
      const zString* name = designName(static_cast<int32_t>(i));
      used = name && !name->empty() && designs[i] && designs[i]->usesPhotoKey(static_cast<uint32_t>(key));
    }
    if (!used) unused.push_back(key);
  }
  // Without a photo folder the sub-folder names would point into the
  // working folder.
  const std::string folder = photoFolder.fullPath();
  for (const int32_t key : unused) {
    photoNames.remove(key);
    if (folder.empty() || key < 0) continue;
    const fs::path sub = fs::path(folder) / std::to_string(key);
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(sub, ec))) continue;
    for (const fs::directory_entry& entry : fs::directory_iterator(sub, ec))
      if (entry.is_regular_file(ec) && !entry.is_symlink(ec)) fs::remove(entry.path(), ec);
    fs::remove(sub, ec);
  }
  if (!unused.empty()) save({}, true);
  return static_cast<int32_t>(unused.size());
}
