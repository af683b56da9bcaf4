// The descriptor of a badge database: where its records live, its field
// definitions, designs, special columns, photo holders, magnetic settings,
// user information and options. Its stored part is the .idc file, which it
// reads and writes itself.
#pragma once

#include "database/MagneticData.h"
#include "database/PhotoName.h"
#include "database/SQLDataSourceName.h"
#include "database/dbStruct.h"
#include "design/Card.h"
#include "foundation/Arrays.h"
#include "foundation/Filename.h"
#include "foundation/StorableList.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class ObjectStream;

struct SpecialColumn {
  zString name;
  zString label;
  int32_t numeric = 0;
  int16_t length = 0;
  // Set by the column check, never stored.
  int16_t sqlType = 0;
  int16_t precision = 0;
  int16_t scale = 0;
};

// Where the badge records live.
struct TableLocation {
  zString table;
  zString driver;
  SQLDataSourceName dataSource;
  // Whether the special columns live in a table of their own, and its name.
  int32_t separateSpecialColumns = 0;
  zString separateTable;
};

// The stored per-database settings.
struct DescriptorOptions {
  zString photoExtension;
  int32_t compressionType = 0;
  int32_t dossierDesign = -1;
  int32_t doubleSided = 0;
  // 1: every table and column name is quoted in SQL.
  int32_t alwaysQuote = 0;
  float barcodeFactor = 1.0f;
  uint32_t century = 0;
  int32_t showSeconds = 0;
  // Values the older programs stored whose meaning this system never uses:
  // kept so that a save gives them back unchanged.
  uint32_t keptAfterSeconds = 0;
  int32_t keptBeforeIntegrity = 0;
  uint32_t keptPercentage = 0;  // a value above 100 reads as 0
  uint32_t keptDossierValue = 25;
  int32_t keptDossierSetting = 0;
  // The dossier display needs a supervisor.
  int32_t dossierSupervisorOnly = 0;
  // Printing and capturing are open below the normal level.
  int32_t printAndCaptureForAll = 0;
  int32_t integrityCheckDue = 0;
  // Names this database's layout files; drawn at the first save.
  uint32_t randomId = 0;
  // Records may name photo files with folders and long names.
  int32_t longPhotoNames = 0;
};

// What kept the descriptor, or the database it names, from being read,
// opened, written or made; the windows tell the user.
struct DescriptorProblem {
  enum Reason {
    kNone,
    kNotBadgeDatabase,    // another file, or a version never written
    kTooNew,              // written by a newer program
    kUnreadable,          // the file could not be read whole
    kUnwritable,          // the file could not be written
    kFractalCompression,  // photos stored in a form this system cannot read
    kTableMissing,        // `name` not found in data source `dataSource`
    kNotBadgeDriver,      // the driver cannot hold badge databases
    kNameTooLong,         // `name` is longer than the driver's `limit`
    kTableExists,         // a new database's table `name` is taken
  };
  DescriptorProblem() = default;
  DescriptorProblem(Reason why, zString what = {}, zString where = {}, int64_t most = 0)
      : reason(why), name(std::move(what)), dataSource(std::move(where)), limit(most) {}

  Reason reason = kNone;
  zString name;
  zString dataSource;
  int64_t limit = 0;
};

class BadgeDescriptor {
 public:
  static constexpr uint32_t kVersion = 5010;
  static constexpr const char* kHeader = "Marquellinor ID Badge Database File";
  static constexpr const char* kHeaderV0 = "Marquellinor Badge Database File";
  static constexpr const char* kHeaderOldLayout = "Marquellinor Card Database File";
  static constexpr uint32_t kDesignStep = 10;

  BadgeDescriptor();
  BadgeDescriptor(const BadgeDescriptor&) = delete;
  BadgeDescriptor& operator=(const BadgeDescriptor&) = delete;

  // The body of the descriptor file; reading takes the version from
  // `fileVersion`.
  void persist(ObjectStream& stream);
  // The settings a new or re-read descriptor starts from (the names, the
  // folder, the designs and the magnetic settings stay).
  void reset(int32_t fieldCount = 0);
  void clearDesigns();

  // Writes the descriptor (the own file when `path` is empty and no own file
  // is known, nothing); the previous file stays whole until the new one is
  // complete. With `backup` the previous file becomes the ".bak" file.
  // `why` says why it was not written.
  bool save(const std::string& path = {}, bool backup = false, DescriptorProblem* why = nullptr);
  // The bytes save() writes; empty when they cannot be made.
  std::string fileBytes();
  // Reads the header and body of `path` as the own file; false when it is
  // not a readable badge database descriptor (the designs are cleared then,
  // and `why` says why).
  bool readFile(const std::string& path, DescriptorProblem* why = nullptr);
  // Moves the stored century to the current one when it differs and `ask`
  // (given the stored and the current century) answers yes.
  void checkCentury(const std::function<bool(uint32_t stored, uint32_t current)>& ask);
  // Pictures of the named designs are found beside the descriptor.
  // The picture files of the designs that are not found.
  std::vector<zString> resolveDesignPictures();
  // Whether the file read is of a form older than the random id, or than
  // the whole data-source definition.
  bool predatesRandomId() const;
  bool predatesDataSourceBody() const;
  // Moves the default print layouts of descriptors older than the random id
  // to the layouts folder, named with the random id.
  void moveOldLayouts();
  // Reads only the header and the user information: 0 when read, 1 when the
  // header is not a badge database header (0 when unreadable, and `why` says
  // so).
  int32_t readUserData(const std::string& path, DescriptorProblem* why = nullptr);
  // Clears the designs after a failed read; answers false.
  bool fail();

  // Designs.
  int32_t designCount() const;
  int32_t firstFreeDesign() const;
  // Design `n` (the current one when negative), none when there is none.
  const Card* designByIndex(int32_t n) const;
  Card* designByIndex(int32_t n);
  const zString* designName(int32_t n) const;
  void setDesignName(const zString& name, int32_t n);
  void setDesign(int32_t n, const Card& card);
  // Whether the design exists and holds a photo rectangle.
  bool currentDesignHasPhoto() const;
  int32_t recordDesignIndex() const;
  int32_t currentDesignIndex() const;
  const std::vector<std::unique_ptr<Card>>& designs() const { return designs_; }
  const StringArray& designNames() const { return designNames_; }

  // Fields, special columns and user information.
  int32_t fieldIndex(const zString& name) const;
  int32_t specialColumnIndex(const zString& text, bool byLabel) const;
  // Walk over the special columns (4, or 2); false after the last.
  bool firstSpecialColumn(SpecialColumn& out);
  bool nextSpecialColumn(SpecialColumn& out);
  static zString userDataCaption(int32_t i);
  static int32_t userDataIndex(const zString& caption);
  zString userDataValue(const zString& caption) const;

  const dbStruct& fields() const { return fields_; }
  const std::array<SpecialColumn, 4>& specialColumns() const { return specialColumns_; }
  int16_t specialColumnCount() const { return specialColumnCount_; }
  void setSpecialColumnCount(int16_t count) { specialColumnCount_ = count; }
  const UserData& userData() const { return userData_; }
  const Filename& photoFolder() const { return photoFolder_; }
  const MagneticData& magnetic() const { return magnetic_; }
  const PhotoNamesList& photoNames() const { return photoNames_; }
  const TableLocation& location() const { return location_; }
  const DescriptorOptions& options() const { return options_; }

  // The settings the windows change, one call for each thing changed.
  void setMagnetic(const MagneticData& settings) { magnetic_ = settings; }
  // The design the dossier display shows (-1: none).
  void setDossierDesign(int32_t design) { options_.dossierDesign = design; }
  // How dates with two-digit years and times are read and shown.
  void setDateAndTime(uint32_t century, bool showSeconds);
  void setBarcodeFactor(float factor) { options_.barcodeFactor = factor; }
  // How new photos are stored: the file extension and the compression.
  void setPhotoExtension(const zString& extension) { options_.photoExtension = extension; }
  void setCompressionType(int32_t type) { options_.compressionType = type; }
  void setIntegrityCheckDue(bool due) { options_.integrityCheckDue = due ? 1 : 0; }
  // The field definitions at once (a revision, or the ones before it).
  void setFields(const dbStruct& fields) { fields_ = fields; }
  // Takes back design `n`, added where the designs numbered `countBefore`
  // (it was not stored).
  void takeBackDesign(int32_t n, std::size_t countBefore);
  // The design names at once, with the growth step they are stored with.
  void setDesignNames(const StringArray& names) { designNames_ = names; }
  // The records move to another table or data source.
  void setLocation(const TableLocation& location) { location_ = location; }
  void setPhotoFolder(const Filename& folder) { photoFolder_ = folder; }
  // The photo holders at once (a holder named or removed).
  void setPhotoNames(const PhotoNamesList& holders) { photoNames_ = holders; }
  // Company, street, city, state, post code and country.
  void setUserInformation(const std::array<zString, UserData::kItems>& items) { userData_.items = items; }
  // Special column `i` (0 to 3): its name, label, and what the column
  // check found.
  void setSpecialColumn(std::size_t i, const SpecialColumn& column) { specialColumns_.at(i) = column; }
  // The number the counter field `field` gives next.
  void setNextCounterValue(std::size_t field, uint32_t value) { fields_.fields.at(field).counterValue = value; }
  // How the number of field `field` (numeric or counter) is shown: the
  // fixed width (0: as wide as the number) and the character that fills it.
  void setFixedForm(std::size_t field, uint32_t fixedLength, uint8_t fillCharacter);
  // A revision of the fields: the new definitions, the four special
  // columns in the records' own table, and the column types the check of
  // `checked` found for them.
  void adoptRevision(const dbStruct& fields, const BadgeDescriptor& checked);
  // Every stored setting at once, as copied from another descriptor.
  void setOptions(const DescriptorOptions& options) { options_ = options; }
  int32_t marker() const { return marker_; }

  // --- run time ---
  const std::string& ownFile() const { return ownFile_; }
  void setOwnFile(const std::string& path) { ownFile_ = path; }
  uint32_t fileVersion() const { return fileVersion_; }
  void setFileVersion(uint32_t version) { fileVersion_ = version; }
  // The file is of the oldest layout, user information after the location.
  bool oldLayout() const { return oldLayout_; }
  void setOldLayout(bool old) { oldLayout_ = old; }
  // Whether the file read is older than what a save writes, or a setting
  // changed while reading: the open then saves it.
  int32_t resaveNeeded() const { return resaveNeeded_; }
  void setResaveNeeded(int32_t needed) { resaveNeeded_ = needed; }
  // The design chosen for the current work (-1: the record's own).
  int32_t selectedDesign() const { return selectedDesign_; }
  void setSelectedDesign(int32_t n) { selectedDesign_ = n; }
  // The template number of the current record (from the record buffer).
  double currentTemplateNumber() const { return currentTemplateNumber_; }
  void setCurrentTemplateNumber(double number) { currentTemplateNumber_ = number; }
  // The double-sided state that the next save stores.
  int32_t currentDoubleSided() const { return currentDoubleSided_; }
  void setCurrentDoubleSided(int32_t on) { currentDoubleSided_ = on; }
  // Text added to the descriptor's name to make its photo folder.
  const zString& photoPathSuffix() const { return photoPathSuffix_; }
  void setPhotoPathSuffix(const zString& suffix) { photoPathSuffix_ = suffix; }
  // Where the default print layouts of old descriptors are moved to.
  const std::string& layoutsRoot() const { return layoutsRoot_; }
  void setLayoutsRoot(const std::string& root) { layoutsRoot_ = root; }

 private:
  // The parts of the open database fill in what the column check and the
  // photo store find, and the open's repairs, without public mutators.
  friend class BadgeTable;
  friend class PhotoStore;
  friend class dbData;

  void readBody(ObjectStream& s);
  void readLocation(ObjectStream& s);
  void readOldLocation(ObjectStream& s);
  void readSingleDesign(ObjectStream& s);
  bool readDesigns(ObjectStream& s);
  void readFirstNumberingTail(ObjectStream& s);
  void readSecondNumberingTail(ObjectStream& s);
  void writeBody(ObjectStream& s);
  void drawRandomId();

  // --- stored ---
  UserData userData_;
  Filename photoFolder_;
  TableLocation location_;
  DescriptorOptions options_;
  dbStruct fields_;
  StringArray designNames_{kDesignStep};
  std::vector<std::unique_ptr<Card>> designs_;
  uint32_t designsStep_ = kDesignStep;
  std::array<SpecialColumn, 4> specialColumns_{};
  int16_t specialColumnCount_ = 4;
  MagneticData magnetic_;
  PhotoNamesList photoNames_;
  int32_t reserved_ = 0;
  StorableList objectList_;
  int32_t marker_ = 1;

  // --- run time ---
  std::string ownFile_;
  uint32_t fileVersion_ = 0;
  bool oldLayout_ = false;
  int32_t specialColumnWalk_ = 0;
  int32_t selectedDesign_ = -1;
  int32_t resaveNeeded_ = 0;
  double currentTemplateNumber_ = 0;
  int32_t currentDoubleSided_ = 0;
  zString photoPathSuffix_ = ".~~~";
  std::string layoutsRoot_;
};
