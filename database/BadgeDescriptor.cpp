// The badge database descriptor: its stored forms, its .idc file, its
// designs, fields and special columns.
#include "database/BadgeDescriptor.h"

#include "platform/framework/Resources.h"
#include "platform/win/FileSystem.h"

#include <algorithm>
#include <strings.h>
#include <ctime>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace {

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
  kKeptAfterSecondsForm = 7,
  kKeptBeforeIntegrityForm = 8,
  kFieldCountInStructForm = 10,  // the field count moved into the field definitions
  kLastFirstNumbering = 10,
  // readFile refuses versions 11 to 4999, so a test for at least 11 is true for the second
  // numbering alone.
  kIntegrityFlagForm = 11,    // integrity check due: every form of the second numbering has it
  kDataSourceBodyForm = 5000,  // the whole data-source definition
  kSpareForm = 5001,
  kRandomIdForm = 5003,
  kObjectListForm = 5004,
  kKeptPercentageForm = 5005,
  kDossierRightsForm = 5006,  // option D, option E, supervisor-only dossier
  kMarkerForm = 5007,         // made-by-this-system marker
  kLongPhotoNamesForm = 5008,
  kSeparateTableForm = 5009,
  kPrintAndCaptureForm = 5010,
};
// Raising kVersion without adding its form here stops the build, because writeBody writes just one
// form, the newest.
static_assert(kPrintAndCaptureForm == BadgeDescriptor::kVersion, "the newest form is the one written");

// Drivers of the forms before kDataSourceNameForm, by their stored code.
const char* oldDriverName(uint32_t code) {
  // The code is the index into this table; codes 2 and 3 give the same driver.
  static const char* names[] = {
      "Microsoft Paradox Driver (*.db )", "Microsoft dBase Driver (*.dbf)",
      "Microsoft FoxPro Driver (*.dbf)",  "Microsoft FoxPro Driver (*.dbf)",
      "Microsoft Access Driver (*.mdb)",  "Microsoft Btrieve Driver (file.ddf)",
  };
  // A code of 6 or more comes from damaged or unknown data and gives an empty driver name.
  return code < std::size(names) ? names[code] : "";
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
  // Integer division drops the last two digits: tm_year 124 is 2024, which gives 20 and then 2000.
  return (local.tm_year + 1900) / 100 * 100;
}

std::string defaultLayoutsRoot() {
  // A variable that is set but empty counts as unset. With neither variable the root stays empty,
  // and moveOldLayouts then moves nothing.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return std::string(data) + "/Marquellinor";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/Marquellinor";
  return {};
}

}  // namespace

BadgeDescriptor::BadgeDescriptor() : layoutsRoot_(defaultLayoutsRoot()) {
  options_.century = static_cast<uint32_t>(currentCentury());
  photoNames_.clear();
}

// Brings the descriptor to its defaults for a new database. The designs and the century are not
// touched; clearDesigns handles the former.
void BadgeDescriptor::reset(int32_t fieldCount) {
  static const SpecialColumn defaults[] = {
      {"Datakey", "Datakey", 1, 0}, {"PhotoFile", "PhotoFile", 0, 12},
      {"Template", "Template", 1, 0}, {"Changed", "Changed", 0, 1}};
  std::copy(std::begin(defaults), std::end(defaults), specialColumns_.begin());
  specialColumnCount_ = 4;
  photoNames_.reset();
  // A count of zero or less leaves the field definitions as they are.
  if (fieldCount > 0) fields_.resize(fieldCount);
  // -1 means no dossier design here, and below it means no selected design, so that
  // currentDesignIndex follows the record.
  options_.dossierDesign = -1;
  selectedDesign_ = -1;
  options_.doubleSided = 0;
  options_.alwaysQuote = 0;
  resaveNeeded_ = 0;
  options_.barcodeFactor = 1.0f;
  options_.randomId = 0;
  reserved_ = 0;
  options_.keptBeforeIntegrity = 0;
  options_.keptPercentage = 0;
  options_.keptDossierSetting = 0;
  options_.dossierSupervisorOnly = 0;
  options_.integrityCheckDue = 0;
  marker_ = 1;
  options_.longPhotoNames = 0;
  location_.separateSpecialColumns = 0;
  while (objectList_.removeFirst()) {
  }
}

void BadgeDescriptor::clearDesigns() {
  designs_.clear();
  designNames_ = StringArray(kDesignStep);
  photoNames_.reset();
}

void BadgeDescriptor::drawRandomId() {
  // An id once drawn or read is kept for good, because moveOldLayouts builds file names from it.
  if (options_.randomId != 0) return;
  // The remainder lies between 0 and 65534; 0 means "no id", so the loop draws again until the id
  // is from 1 to 65534.
  std::minstd_rand generator(static_cast<uint32_t>(std::time(nullptr)));
  while (options_.randomId == 0) options_.randomId = static_cast<uint32_t>(generator() % 65535);
}

void BadgeDescriptor::persist(ObjectStream& s) {
  // Drawn before reading as well: a form older than kRandomIdForm stores no id and keeps this one,
  // while a newer form overwrites it.
  drawRandomId();
  if (s.isWriting())
    writeBody(s);
  else
    readBody(s);
}

void BadgeDescriptor::writeBody(ObjectStream& s) {
  // The order of these calls is the file format. It must match what readBody and its helpers read
  // for kVersion, and a new value needs a new form and a place at the end.
  userData_.persist(s);
  photoFolder_.persist(s);
  s.writeString(location_.table);
  s.writeString(location_.driver);
  location_.dataSource.persist(s);
  s.writeString(options_.photoExtension);
  s.writeInt(options_.compressionType);
  fields_.persist(s);
  writeStringArray(s, designNames_);
  s.writeUInt(static_cast<uint32_t>(designs_.size()));
  s.writeUInt(designsStep_);
  for (const auto& card : designs_) {
    if (card) {
      card->persist(s);
    } else {
      // The stream has no mark for an empty slot, so after reading back the slot holds an empty
      // card instead of null.
      Card().persist(s);  // a slot never filled is written as an empty design
    }
  }
  // Must be 2 or 4, since readDesigns rejects other counts. The sqlType of a column is not stored.
  s.writeShort(specialColumnCount_);
  for (int i = 0; i < specialColumnCount_; ++i) {
    const SpecialColumn& c = specialColumns_[static_cast<std::size_t>(i)];
    s.writeString(c.name);
    s.writeString(c.label);
    s.writeInt(c.numeric);
    s.writeShort(c.length);
  }
  magnetic_.persist(s);
  // -1 is written as 4294967295 and becomes -1 again through the cast in readFirstNumberingTail.
  s.writeUInt(static_cast<uint32_t>(options_.dossierDesign));
  photoNames_.persist(s);
  s.writeInt(reserved_);
  s.writeInt(options_.doubleSided);
  s.writeInt(options_.alwaysQuote);
  s.writeFloat(options_.barcodeFactor);
  s.writeUInt(options_.century);
  s.writeInt(options_.showSeconds);
  s.writeUInt(options_.keptAfterSeconds);
  s.writeInt(options_.keptBeforeIntegrity);
  s.writeInt(options_.integrityCheckDue);
  // readSecondNumberingTail reads this value and throws it away; leaving it out would shift
  // everything after it.
  s.writeInt(0);  // spare
  s.writeUInt(options_.randomId);
  objectList_.persist(s);
  s.writeUInt(options_.keptPercentage);
  s.writeUInt(options_.keptDossierValue);
  s.writeInt(options_.keptDossierSetting);
  s.writeInt(options_.dossierSupervisorOnly);
  s.writeInt(marker_);
  s.writeInt(options_.longPhotoNames);
  s.writeInt(location_.separateSpecialColumns);
  s.writeString(location_.separateTable);
  s.writeInt(options_.printAndCaptureForAll);
}

void BadgeDescriptor::readBody(ObjectStream& s) {
  // Forms are cumulative, so most tests ask for "at least this form". Both headers without a
  // version number leave 0 here.
  const uint32_t v = fileVersion_;
  // The old layout keeps the user data behind the location instead of in front of it; exactly one
  // of the two calls runs.
  if (!oldLayout_) userData_.persist(s);
  if (v >= kDataSourceNameForm)
    readLocation(s);
  else
    readOldLocation(s);
  if (oldLayout_) userData_.persist(s);
  options_.photoExtension = readText(s);
  s.readInt(options_.compressionType);
  fields_.persist(s);
  if (v < kFieldCountInStructForm) {
    uint32_t count = 0;
    // Earlier forms store the count apart from the definitions: a count of 5 with 8 definitions
    // keeps 5, while a count of 12 keeps all 8.
    s.readUInt(count);
    // A count beyond the stored definitions is damaged data: keep what was read.
    if (count < static_cast<uint32_t>(fields_.count())) fields_.truncate(static_cast<int32_t>(count));
  }
  // Stops before the designs are touched. The stream keeps its error, which readFile turns into
  // kUnreadable.
  if (!s.good()) return;

  // Both design readers append to designs_, so it has to be empty here.
  designs_.clear();
  designNames_ = StringArray(kDesignStep);
  if (v == kSingleDesignForm)
    readSingleDesign(s);
  else if (!readDesigns(s))
    return;
  readFirstNumberingTail(s);
  readSecondNumberingTail(s);
}

// Table, driver and data source.
void BadgeDescriptor::readLocation(ObjectStream& s) {
  // Here the photo folder comes before the table, while in the old location it follows the
  // database file.
  photoFolder_.persist(s);
  location_.table = readText(s);
  location_.driver = readText(s);
  if (fileVersion_ >= kDataSourceBodyForm) {
    location_.dataSource.persist(s);
  } else {
    // Forms 3 to 10 hold just the name, so the other parts of the definition start from their
    // defaults.
    location_.dataSource = SQLDataSourceName();
    location_.dataSource.name = readText(s);
  }
}

// The database file named the table, and a code named the driver.
void BadgeDescriptor::readOldLocation(ObjectStream& s) {
  // Read into a local, because just its name is used further, as the table.
  Filename oldDatabaseFile;
  oldDatabaseFile.persist(s);
  location_.table = oldDatabaseFile.name();
  photoFolder_.persist(s);
  uint32_t driverCode = 0;
  s.readUInt(driverCode);
  location_.driver = oldDriverName(driverCode);
  // A text that is not used any more; it is read to move the stream on to the photo extension.
  readText(s);
  location_.dataSource = SQLDataSourceName();
}

void BadgeDescriptor::readSingleDesign(ObjectStream& s) {
  designNames_[0] = readText(s);
  Card* card = nullptr;
  s.readObjectRef(card);
  // A null reference leaves designs_ empty although the name is set. Otherwise designs_ becomes
  // the owner of the card.
  if (card) designs_.emplace_back(card);
  // With two special columns there is no template column, so recordDesignIndex answers 0, the
  // single design.
  specialColumnCount_ = 2;
  // resaveNeeded_ marks a descriptor whose file lacks something the newest form holds; a
  // successful save clears it.
  resaveNeeded_ = 1;
}

// Designs and special columns; false when the stream cannot hold what they claim.
bool BadgeDescriptor::readDesigns(ObjectStream& s) {
  readStringArray(s, designNames_);
  uint32_t count = 0;
  s.readUInt(count);
  s.readUInt(designsStep_);
  // Checked before the loop, so that a damaged count does not lead to a long run of cards being
  // made.
  if (!s.expectItems(count, 4)) return false;
  for (uint32_t i = 0; i < count && s.good(); ++i) {
    auto card = std::make_unique<Card>();
    card->persist(s);
    // A card whose read failed is appended too; readFile then refuses the file and clears all
    // designs.
    designs_.push_back(std::move(card));
  }
  int16_t columns = 0;
  s.readShort(columns);
  // The count is used as an index limit below, so a damaged value such as 300 must not get
  // through. Setting the error makes readFile refuse the file.
  if (s.good() && columns != 2 && columns != 4) {
    s.setError(ObjectStream::kIoError);
    return false;
  }
  specialColumnCount_ = columns;
  for (int i = 0; i < columns && s.good(); ++i) {
    SpecialColumn& c = specialColumns_[static_cast<std::size_t>(i)];
    c.name = readText(s);
    c.label = readText(s);
    s.readInt(c.numeric);
    s.readShort(c.length);
  }
  // This form alone has the entries at this place. They fill the last four positions: in an array
  // of n entries, n-4 to n-1.
  if (fileVersion_ == kSortTailForm) {
    for (int i = 0; i < 4; ++i) {
      int16_t entry = 0;
      s.readShort(entry);
      fields_.sortEntries[fields_.sortEntries.size() - 4 + static_cast<std::size_t>(i)] = entry;
    }
    resaveNeeded_ = 1;
  }
  return true;
}

// What the forms of the first numbering added after the special columns.
void BadgeDescriptor::readFirstNumberingTail(ObjectStream& s) {
  const uint32_t v = fileVersion_;
  if (v >= kDataSourceNameForm) {
    magnetic_.persist(s);
    uint32_t dossier = 0;
    s.readUInt(dossier);
    // The stored 4294967295 turns back into -1, no dossier design.
    options_.dossierDesign = static_cast<int32_t>(dossier);
  } else {
    magnetic_ = MagneticData();
    options_.dossierDesign = -1;
    resaveNeeded_ = 1;
  }
  photoNames_.clear();
  if (v >= kPhotoHoldersForm) {
    photoNames_.persist(s);
  } else {
    photoNames_.reset();
    resaveNeeded_ = 1;
  }
  reserved_ = 0;
  // The value read lasts only until the next save, since fileBytes sets it to 0.
  if (v >= kReservedForm) s.readInt(reserved_);
  else resaveNeeded_ = 1;
  if (v >= kDoubleSidedForm) {
    s.readInt(options_.doubleSided);
    s.readInt(options_.alwaysQuote);
    s.readFloat(options_.barcodeFactor);
    s.readUInt(options_.century);
    s.readInt(options_.showSeconds);
  } else {
    // Older forms are read as quoting always, whereas reset starts with 0. Bar-code factor,
    // century and seconds keep the values they had before the read.
    options_.doubleSided = 0;
    options_.alwaysQuote = 1;
    resaveNeeded_ = 1;
  }
  options_.keptAfterSeconds = 0;
  if (v >= kKeptAfterSecondsForm) s.readUInt(options_.keptAfterSeconds);
  options_.keptBeforeIntegrity = 0;
  if (v >= kKeptBeforeIntegrityForm) s.readInt(options_.keptBeforeIntegrity);
}

// What the forms of the second numbering added.
void BadgeDescriptor::readSecondNumberingTail(ObjectStream& s) {
  const uint32_t v = fileVersion_;
  // Stays 1 for every file of the first numbering, so that a database from that time counts as due
  // for the check.
  options_.integrityCheckDue = 1;
  if (v >= kIntegrityFlagForm) s.readInt(options_.integrityCheckDue);
  if (v >= kSpareForm) {
    // Written since kSpareForm and read only to keep the stream in step; form 5000 goes straight
    // on.
    int32_t spare = 0;
    s.readInt(spare);
  }
  // Older forms keep the id that persist drew before the read.
  if (v >= kRandomIdForm) s.readUInt(options_.randomId);
  while (objectList_.removeFirst()) {
  }
  if (v >= kObjectListForm) {
    // The list is always empty in files of this system; what a foreign file
    // put there is read as owned objects and dropped.
    std::vector<zStorable*> foreign;
    persistObjectList(s, foreign);
    for (zStorable* object : foreign) delete object;
  }
  options_.keptPercentage = 0;
  if (v >= kKeptPercentageForm) {
    s.readUInt(options_.keptPercentage);
    // A percentage above 100 is damaged data: 150 becomes 0, while 100 is kept.
    if (options_.keptPercentage > 100) options_.keptPercentage = 0;
  }
  // These three values stand for forms before kDossierRightsForm; later forms overwrite all of
  // them.
  options_.keptDossierValue = 25;
  options_.keptDossierSetting = 0;
  options_.dossierSupervisorOnly = 0;
  if (v >= kDossierRightsForm) {
    s.readUInt(options_.keptDossierValue);
    s.readInt(options_.keptDossierSetting);
    s.readInt(options_.dossierSupervisorOnly);
  }
  // Read into a local and not kept, because fileBytes writes 1 whatever the file held.
  int32_t readMarker = 0;
  if (v >= kMarkerForm) s.readInt(readMarker);
  else resaveNeeded_ = 1;
  options_.longPhotoNames = 0;
  if (v >= kLongPhotoNamesForm) s.readInt(options_.longPhotoNames);
  else resaveNeeded_ = 1;
  location_.separateSpecialColumns = 0;
  if (v >= kSeparateTableForm) {
    s.readInt(location_.separateSpecialColumns);
    zString name = readText(s);
    // An empty name in the file leaves the table name the descriptor already has.
    if (!name.empty()) location_.separateTable = name;
  }
  options_.printAndCaptureForAll = 0;
  if (v >= kPrintAndCaptureForm) s.readInt(options_.printAndCaptureForAll);
}

std::string BadgeDescriptor::fileBytes() {
  // These members are set before writing, so building the bytes also changes the descriptor. The
  // double-sided option takes the current setting in place of the one that was read.
  reserved_ = 0;
  marker_ = 1;
  options_.doubleSided = currentDoubleSided_;
  ObjectStream s = ObjectStream::intoMemory();
  // readFile expects the header and the version ahead of the body, which persist neither writes
  // nor reads.
  s.writeString(kHeader);
  s.writeUInt(kVersion);
  persist(s);
  // An empty string means failure, and save tests for it; a good result holds at least the header.
  return s.good() ? std::string(s.bytes()) : std::string();
}

bool BadgeDescriptor::save(const std::string& path, bool backup, DescriptorProblem* why) {
  // An empty path means the file last given to readFile. Saving elsewhere does not change
  // ownFile_.
  const std::string target = path.empty() ? ownFile_ : path;
  if (target.empty()) return false;
  const std::string bytes = fileBytes();
  bool written = !bytes.empty();
  // The backup is a copy and the new file replaces the old one only when
  // whole, so that a failed write leaves the descriptor as it was.
  std::error_code ec;
  const std::string backupFile = fs::path(target).replace_extension(".bak").string();
  // True only when a backup is wanted and there is an old file to copy; a first save has none.
  const bool backedUp = backup && fs::exists(target, ec);
  if (written && backedUp) {
    std::string old;
    fs::remove(backupFile, ec);
    // When the old file cannot be read or its copy cannot be written, the new descriptor is not
    // written either.
    written = win::readWholeFile(target, old) == win::FileRead::kRead &&
              win::replaceFile(backupFile, old, kDescriptorMode);
  }
  written = written && win::replaceFile(target, bytes, kDescriptorMode);
  if (!written) {
    if (backedUp) fs::remove(backupFile, ec);  // the descriptor itself is still the old one
    if (why) *why = {DescriptorProblem::kUnwritable};
    return false;
  }
  // Cleared only after the file is in place, so a failed save is still wanted.
  resaveNeeded_ = 0;
  return true;
}

bool BadgeDescriptor::fail() {
  // A refused file must not leave half-read designs behind. Answering false lets a caller return
  // the result directly.
  clearDesigns();
  return false;
}

bool BadgeDescriptor::readFile(const std::string& path, DescriptorProblem* why) {
  auto refuse = [&](DescriptorProblem::Reason reason) {
    if (why) *why = {reason};
    return fail();
  };
  // Set before anything is checked, so the path is remembered even when the file is refused.
  ownFile_ = path;
  // Only kHeader is followed by a version number; the other two headers are read as version 0.
  fileVersion_ = 0;
  ObjectStream s(path, false);
  const zString header = readText(s);
  oldLayout_ = header == kHeaderOldLayout;
  const bool current = header == kHeader;
  // The reasons are given only while the stream is good. A file that could not be opened or read
  // falls through to kUnreadable below.
  if (s.good() && !current && header != kHeaderV0 && !oldLayout_) return refuse(DescriptorProblem::kNotBadgeDatabase);
  if (current) s.readUInt(fileVersion_);
  // Tested before the gap between the numberings: one above kVersion is too new, whereas 11 is not
  // a badge database.
  if (s.good() && fileVersion_ > kVersion) return refuse(DescriptorProblem::kTooNew);
  // Versions between the two numberings were never written.
  if (s.good() && fileVersion_ > kLastFirstNumbering && fileVersion_ < kDataSourceBodyForm)
    return refuse(DescriptorProblem::kNotBadgeDatabase);
  clearDesigns();
  if (s.good()) persist(s);
  s.close();
  // This one test covers opening, header and body, since the stream keeps its error after closing.
  if (!s.good()) return refuse(DescriptorProblem::kUnreadable);
  return true;
}

void BadgeDescriptor::checkCentury(const std::function<bool(uint32_t stored, uint32_t current)>& ask) {
  const auto centuryNow = static_cast<uint32_t>(currentCentury());
  // Compares whole centuries, such as 1900 with 2000. Without `ask`, or when it answers false, the
  // stored century stays.
  if (options_.century == centuryNow) return;
  if (ask && ask(options_.century, centuryNow)) {
    options_.century = centuryNow;
    resaveNeeded_ = 1;
  }
}

std::vector<zString> BadgeDescriptor::resolveDesignPictures() {
  const zString folder = Filename(ownFile_).folder();
  std::vector<zString> missing;
  // Stops at the shorter of the two arrays and skips slots without a card or a name, so a picture
  // of an unnamed design is not looked for.
  for (uint32_t i = 0; i < designs_.size() && i < designNames_.count(); ++i)
    if (designs_[i] && !designNames_.at(i).empty())
      for (zString& name : designs_[i]->resolveBitmapPaths(folder)) missing.push_back(std::move(name));
  return missing;
}

// Judges by the version last read from a file; saving in the newest form does not change
// fileVersion_.
bool BadgeDescriptor::predatesRandomId() const { return fileVersion_ < kRandomIdForm; }

bool BadgeDescriptor::predatesDataSourceBody() const { return fileVersion_ < kDataSourceBodyForm; }

void BadgeDescriptor::moveOldLayouts() {
  const fs::path descriptor(ownFile_);
  std::error_code ec;
  if (layoutsRoot_.empty()) return;
  const fs::path folder = fs::path(layoutsRoot_) / "BadgeLayouts";
  for (const char* extension : {".dly", ".nly"}) {
    const fs::path layout = fs::path(descriptor).replace_extension(extension);
    if (!fs::exists(layout, ec)) continue;
    // A failure here is not tested; it shows in the rename and the copy below, which then fail as
    // well.
    fs::create_directories(folder, ec);
    // A descriptor staff.idc with id 1234 gets staff1234.dly. The id keeps databases of the same
    // name apart in the shared folder.
    const fs::path target =
        folder / (descriptor.stem().string() + std::to_string(options_.randomId) + extension);
    // copy_file fails when its target exists, so an earlier layout is removed first.
    fs::remove(target, ec);
    fs::rename(layout, target, ec);
    if (ec) {
      // Another file system: copy, then remove the original.
      ec.clear();
      fs::copy_file(layout, target, ec);
      // The original goes only after a complete copy; until then it is the only one.
      if (!ec) fs::remove(layout, ec);
    }
    // The id in the new name may not be in the descriptor file yet. Without a save, another id
    // could be drawn next time and the layout would not be found.
    if (!ec) resaveNeeded_ = 1;
  }
}

int32_t BadgeDescriptor::readUserData(const std::string& path, DescriptorProblem* why) {
  ObjectStream s(path, false);
  const zString header = readText(s);
  // 1 means the header was not accepted. The old layout is among these, since its user data does
  // not follow the header.
  int32_t answer = 1;
  if (header == kHeader || header == kHeaderV0) {
    if (header == kHeader) {
      uint32_t version = 0;
      // Read only to reach the user data, which lies at the same place in all these forms.
      s.readUInt(version);
    }
    userData_.persist(s);
    answer = 0;
  }
  if (!s.good()) {
    // The answer is 0 here as after a good read, so the caller has to look at `why` to tell them
    // apart.
    if (why) *why = {DescriptorProblem::kUnreadable};
    return 0;
  }
  return answer;
}

// ------------------------------------------------------------------- designs

int32_t BadgeDescriptor::designCount() const {
  // Counts names, not cards: gaps are left out, so the result is not a limit for indexes.
  int32_t named = 0;
  for (uint32_t i = 0; i < designNames_.count(); ++i)
    if (!designNames_.at(i).empty()) ++named;
  return named;
}

int32_t BadgeDescriptor::firstFreeDesign() const {
  // Starts at 1, so slot 0 is not offered while there are names. With the names A, empty, C the
  // answer is 1; with three names set it is 3, the place after the last.
  for (uint32_t i = 1; i < designNames_.count(); ++i)
    if (designNames_.at(i).empty()) return static_cast<int32_t>(i);
  return static_cast<int32_t>(designNames_.count());
}

int32_t BadgeDescriptor::recordDesignIndex() const {
  // Without the template column a record cannot choose its design.
  if (specialColumnCount_ != 4) return 0;
  const double number = currentTemplateNumber_;
  // Written as a negation so that NaN is caught along with negative numbers. The range is tested
  // before the cast, which is undefined for values that do not fit; 2.7 gives design 2.
  if (!(number >= 0) || number >= static_cast<double>(designs_.size())) return 0;
  return static_cast<int32_t>(number);
}

int32_t BadgeDescriptor::currentDesignIndex() const {
  if (selectedDesign_ != -1)
    return selectedDesign_ >= 0 && selectedDesign_ < static_cast<int32_t>(designs_.size()) ? selectedDesign_ : 0;
  return recordDesignIndex();
}

const Card* BadgeDescriptor::designByIndex(int32_t n) const {
  if (designs_.empty()) return nullptr;
  // Any negative index means the current design: the selected one, or else the record's.
  if (n < 0) n = currentDesignIndex();
  if (n >= static_cast<int32_t>(designs_.size())) return nullptr;
  // Null also for a slot never filled. designs_ keeps ownership, so the pointer ends when the slot
  // is replaced or cleared.
  return designs_[static_cast<std::size_t>(n)].get();
}

Card* BadgeDescriptor::designByIndex(int32_t n) {
  return const_cast<Card*>(std::as_const(*this).designByIndex(n));
}

const zString* BadgeDescriptor::designName(int32_t n) const {
  // A negative index means the record's design here, even when another design is selected.
  if (n < 0) n = recordDesignIndex();
  if (n >= static_cast<int32_t>(designNames_.count())) return nullptr;
  return &designNames_.at(static_cast<uint32_t>(n));
}

void BadgeDescriptor::setDesignName(const zString& name, int32_t n) {
  if (n < 0) n = recordDesignIndex();
  designNames_[static_cast<uint32_t>(n)] = name;
}

void BadgeDescriptor::setDesign(int32_t n, const Card& card) {
  if (n < 0) n = recordDesignIndex();
  // Slots in between stay null: with 2 designs, n = 4 makes 5 slots and leaves 2 and 3 empty.
  if (static_cast<std::size_t>(n) >= designs_.size()) designs_.resize(static_cast<std::size_t>(n) + 1);
  designs_[static_cast<std::size_t>(n)] = std::make_unique<Card>(card);
}

void BadgeDescriptor::takeBackDesign(int32_t n, std::size_t countBefore) {
  // Undoes setDesign by emptying the slot, without bringing back a card that was there before.
  // After growing from 2 to 5 slots for n = 4, a countBefore of 2 cuts the array back to 2.
  if (n >= 0 && static_cast<std::size_t>(n) < designs_.size()) designs_[static_cast<std::size_t>(n)].reset();
  if (countBefore < designs_.size()) designs_.resize(countBefore);
}

void BadgeDescriptor::adoptRevision(const dbStruct& fields, const BadgeDescriptor& checked) {
  fields_ = fields;
  specialColumnCount_ = 4;
  location_.separateSpecialColumns = 0;
  oldLayout_ = false;
  // Only the SQL types come from `checked`; names, labels and lengths stay. The loop stops at its
  // column count, so with two columns the last two types are left alone.
  for (std::size_t i = 0; i < static_cast<std::size_t>(checked.specialColumnCount_) && i < specialColumns_.size(); ++i)
    specialColumns_[i].sqlType = checked.specialColumns_[i].sqlType;
}

void BadgeDescriptor::setFixedForm(std::size_t field, uint32_t fixedLength, uint8_t fillCharacter) {
  // `at` throws when the field index is out of range, before anything is changed.
  FieldDefinition& shown = fields_.fields.at(field);
  shown.fixedLength = fixedLength;
  shown.fillCharacter = fillCharacter;
}

void BadgeDescriptor::setDateAndTime(uint32_t century, bool showSeconds) {
  options_.century = century;
  options_.showSeconds = showSeconds ? 1 : 0;
}

bool BadgeDescriptor::currentDesignHasPhoto() const {
  const Card* card = designByIndex(-1);
  // Answers false when there is no current design or its slot is empty.
  return card && card->findRectangleOfKind(3) != nullptr;
}

// ------------------------------------------------- fields and special columns

int32_t BadgeDescriptor::fieldIndex(const zString& name) const {
  for (int32_t i = 0; i < fields_.count(); ++i) {
    const zString& field = fields_.fields[static_cast<std::size_t>(i)].name;
    // Fields without a name are skipped, so an empty search text finds nothing. Case is ignored,
    // and the first match wins.
    if (!field.empty() && strcasecmp(field.c_str(), name.c_str()) == 0) return i;
  }
  return -1;
}

int32_t BadgeDescriptor::specialColumnIndex(const zString& text, bool byLabel) const {
  // Only columns in use are searched: with a count of 2, the last two are not found even if they
  // hold names.
  for (int32_t i = 0; i < specialColumnCount_; ++i) {
    const SpecialColumn& c = specialColumns_[static_cast<std::size_t>(i)];
    if (strcasecmp((byLabel ? c.label : c.name).c_str(), text.c_str()) == 0) return i;
  }
  return -1;
}

zString BadgeDescriptor::userDataCaption(int32_t i) {
  if (i < 0 || i >= UserData::kItems) return {};
  return fw::loadString(UserData::kCaptionIds[i]);
}

int32_t BadgeDescriptor::userDataIndex(const zString& caption) {
  // The captions come from the string table, so a caption must be the one loaded now. No match
  // gives kItems, not -1, and userDataValue relies on that.
  for (int32_t i = 0; i < UserData::kItems; ++i)
    if (userDataCaption(i) == caption) return i;
  return UserData::kItems;
}

zString BadgeDescriptor::userDataValue(const zString& caption) const {
  const int32_t i = userDataIndex(caption);
  return i < UserData::kItems ? userData_.items[static_cast<std::size_t>(i)] : zString();
}

bool BadgeDescriptor::firstSpecialColumn(SpecialColumn& out) {
  // Both methods share this one position, so a second walk started inside the first would restart
  // it.
  specialColumnWalk_ = 0;
  return nextSpecialColumn(out);
}

bool BadgeDescriptor::nextSpecialColumn(SpecialColumn& out) {
  // The count is held within the array, whatever specialColumnCount_ says.
  const int32_t count = std::clamp<int32_t>(specialColumnCount_, 0, static_cast<int32_t>(specialColumns_.size()));
  // At the end `out` is left as it was, and further calls keep answering false until
  // firstSpecialColumn starts again.
  if (specialColumnWalk_ < 0 || specialColumnWalk_ >= count) return false;
  out = specialColumns_[static_cast<std::size_t>(specialColumnWalk_++)];
  return true;
}
