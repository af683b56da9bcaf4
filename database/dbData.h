// The descriptor of the open badge database: where its records live, its
// field definitions, designs, photo holders, magnetic settings, user
// information and options. Its stored part is the .idc file.
#pragma once

#include "database/dbConnection.h"
#include "database/dbRecord.h"
#include "design/Card.h"
#include "database/MagneticData.h"
#include "database/PhotoName.h"
#include "database/SQLDataSourceName.h"
#include "database/dbStruct.h"
#include "foundation/Arrays.h"
#include "foundation/Filename.h"
#include "foundation/StorableList.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class PhotoFileIndex;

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

// The folder of photo holder `key`: `folder` for 0, its sub-folder named by
// the key above 0.
zString photoKeyFolder(const Filename& folder, int key);

class dbData : public zStorable {
  DECLARE_STORABLE(dbData)

 public:
  static constexpr uint32_t kVersion = 5010;
  static constexpr const char* kProductName = "Marquellinor";
  static constexpr const char* kHeader = "Marquellinor ID Badge Database File";
  static constexpr const char* kHeaderV0 = "Marquellinor Badge Database File";
  static constexpr const char* kHeaderOldLayout = "Marquellinor Card Database File";
  static constexpr const char* kAccessDriver = "Microsoft Access Driver (*.mdb)";
  static constexpr const char* kDefaultDataSource = "IDBADGE__VELLACARD";
  static constexpr uint32_t kDesignStep = 10;

  // What the descriptor asks of the windows above it; the owner of the
  // open database connects these (an unset one does nothing).
  struct Notifications {
    // Runs the User Information dialog on the six texts (changed in place
    // when accepted): -1 cancelled, 1 accepted with a change, 0 accepted
    // unchanged.
    std::function<int32_t(std::array<zString, 6>& texts)> editUserInformation;
    // Closes the design window open on design `index`, if any.
    std::function<void(int32_t index, Card& design)> closeDesignWindow;
    // Shows the database's records anew.
    std::function<void()> refreshView;
    // Open has its file and starts reading it (the please-wait box).
    std::function<void()> openingFile;
  };

  dbData();
  ~dbData() override;
  dbData(const dbData&) = delete;
  dbData& operator=(const dbData&) = delete;

  // The body of the descriptor; reading takes the version from `fileVersion`.
  void persist(ObjectStream& stream) override;

  void reset(int32_t fieldCount = 0);
  void clearDesigns();

  // Writes the descriptor (the own file when `path` is empty and no own file
  // is known, nothing); the previous file stays whole until the new one is
  // complete. With `backup` the previous file becomes the ".bak" file.
  bool save(const std::string& path = {}, bool backup = false);
  // The Open command's work: a given existing file, else the file chosen in
  // the Open dialog (false for Cancel); then the descriptor is read.
  bool openFile(const std::string& path = {});
  // Chooses the file of a new badge database in the Save As dialog and sets
  // the own file and the photo folder from it; false for Cancel or when an
  // existing file must not be overwritten.
  bool chooseNewFile();
  // Writes the descriptor of a new or revised database with a backup, then
  // makes its badge table anew (with `isNew` also its photo folder, emptied).
  bool createTableAndSave(bool isNew);
  // Creates the badge table: the four special columns, then the user fields.
  // A name longer than the driver keeps is refused first, with a message.
  bool createTable();
  bool namesFitTheDriver();
  // Reads and checks the descriptor; on failure the designs are cleared.
  bool readDescriptor(const std::string& path);
  // Reads only the header and the user information: 0 when read, 1 when the
  // header is not a badge database header (0 with a message when unreadable).
  int32_t readUserData(const std::string& path);
  // Creates the photo folder when it is missing; true when the setting changed.
  bool makePhotoFolder();

  // Designs.
  int32_t designCount() const;
  int32_t firstFreeDesign() const;
  Card* designByIndex(int32_t n) const;
  const zString* designName(int32_t n) const;
  void setDesignName(const zString& name, int32_t n);
  void setDesign(int32_t n, const Card& card);
  // Closes the design windows of every named design.
  void closeDesignWindows();
  // Removes the holders (other than key 0) that no named design shows,
  // with their photo sub-folders; saves with a backup when one went.
  // Answers the number removed.
  int32_t purgePhotoKeys();
  // Whether the design exists and holds a photo rectangle.
  bool currentDesignHasPhoto() const;
  int32_t recordDesignIndex() const;
  int32_t currentDesignIndex() const;

  // Fields, special columns and user information.
  int32_t fieldIndex(const zString& name) const;
  int32_t specialColumnIndex(const zString& text, bool byLabel) const;
  // Walk over the special columns (4, or 2); false after the last.
  bool firstSpecialColumn(SpecialColumn& out);
  bool nextSpecialColumn(SpecialColumn& out);
  // Whether the table holds exactly this program's fields and special
  // columns, so its structure may be rebuilt.
  bool canReviseFields() const;
  // The User Information command: re-reads the stored texts, runs the
  // dialog and saves when something changed.
  void editUserInformation();
  static zString userDataCaption(int32_t i);
  static int32_t userDataIndex(const zString& caption);
  zString userDataValue(const zString& caption) const;

  // Whether `driver` names a driver the badge databases can live on.
  static bool isBadgeDriver(const zString& driver);

  // --- stored ---
  UserData userData;
  Filename photoFolder;
  zString table;
  zString driver;
  SQLDataSourceName dataSource;
  zString photoExtension;
  int32_t compressionType = 0;
  dbStruct fields;
  StringArray designNames{kDesignStep};
  std::vector<std::unique_ptr<Card>> designs;
  uint32_t designsStep = kDesignStep;
  std::array<SpecialColumn, 4> specialColumns{};
  int16_t specialColumnCount = 4;
  MagneticData magnetic;
  int32_t dossierDesign = -1;
  PhotoNamesList photoNames;
  int32_t reserved = 0;
  int32_t doubleSided = 0;
  int32_t alwaysQuote = 0;
  float barcodeFactor = 1.0f;
  uint32_t century;
  int32_t showSeconds = 0;
  uint32_t optionA = 0;
  int32_t optionB = 0;
  uint32_t optionC = 0;
  uint32_t optionD = 25;
  int32_t optionE = 0;
  int32_t dossierSupervisorOnly = 0;
  int32_t printAndCaptureForAll = 0;
  int32_t integrityCheckDue = 0;
  uint32_t randomId = 0;
  StorableList objectList;
  int32_t marker = 1;
  int32_t longPhotoNames = 0;
  int32_t separateSpecialColumns = 0;
  zString separateTable;

  // --- run time ---
  std::string ownFile;
  uint32_t fileVersion = 0;
  bool oldLayout = false;
  zString databaseName;
  int32_t maxColumnNameLength = 0;
  int32_t maxRowSize = 0;
  int32_t maxLiteralLength = 0;
  int32_t maxOrderByColumns = 0;
  int32_t userFieldLimit = 0;
  int32_t recordSize = -1;
  // Columns the column check found in the table, and whether they differ
  // from the expected ones.
  int32_t columnsFound = 0;
  bool columnMismatch = false;
  int32_t specialColumnWalk = 0;
  int32_t currentRecord = 0;
  int32_t selectedDesign = -1;
  int32_t resaveNeeded = 0;
  int32_t layoutsToMove = 0;
  int32_t photoColumnWidth = 12;
  // The template number of the current record (from the record buffer).
  double currentTemplateNumber = 0;
  // The double-sided state that the next save stores.
  int32_t currentDoubleSided = 0;
  // Text added to the descriptor's name to make its photo folder.
  zString photoPathSuffix = ".~~~";
  // Where the default print layouts of old descriptors are moved to.
  std::string layoutsRoot;
  dbConnection connection;
  Notifications notifications;

  // ---- the record buffer, its binding and the record operations
  // (dbDataRecords.cpp). Answers: 1 success, 0 failure; counts -1 on failure.
  // Checks the table's columns against the fields and binds the browse
  // cursor to the record buffer; 0 after a message naming a bad column.
  int connectTable();
  void closeTable();
  void clearRecord();
  void storeNullNumbers();
  void trimRecord();
  void setRowDeleted(int32_t flag);
  bool keyIsBigInteger() const;
  // The key of `buffer` (the current record when null) as a 64-bit integer.
  int64_t recordKey(const dbRecord* buffer = nullptr) const;
  // A key made from the current time for a new record; never one already
  // made in this process or present in the table.
  void setKeyToTime();
  void copyRecordFrom(const dbData& other);
  // Bytes a row of the table needs (cached in `recordSize` until it is -1).
  int32_t computeRecordSize();

  // `where` null runs the kept selection again; an empty text selects all.
  int select(const std::string* where);
  int selectAll();
  int selectNone();
  int selectByKey(const dbRecord* buffer = nullptr);
  int reselect();
  std::string columnList();
  std::string orderByText();
  std::string joinCondition(const std::string& text);
  std::string rewriteSpecialNames(const std::string& where);
  int32_t sortEntry(int32_t position) const;
  int firstRecord();
  int lastRecord();
  int nextRecord();
  int previousRecord();
  // The next record with the values the selection read, where its cursor
  // holds whole rows (read again by key only where it holds keys): for a
  // walk that acts on each record at once (Delete Selected).
  int nextRecordAsSelected();
  int gotoRecord(int64_t n);
  int deleteRecord(bool confirm);
  // Deletes the current record's rows and photo files (found in `photos`
  // when given), without selecting again: 1 deleted, 0 failed, -1 when no
  // row had its key (another workstation deleted it).
  int deleteCurrentRows(PhotoFileIndex* photos);
  int updateRecord();
  int insertRecord(bool selectNew);
  // Selects again and moves to record `n`, or the nearest one before it.
  void reselectNear(int32_t n);
  // Whether a row with the current record's key is still stored.
  bool recordStillStored();
  int setChangedFlag(bool set);
  int updatePhotoFile();
  int setPhotoFile();

  // ---- merge texts, photo files and the integrity check (dbDataMerge.cpp,
  // Integrity.cpp)
  zString expandMergeText(const zString& text);
  zString fieldValueText(const zString& name, const dbRecord* buffer = nullptr) const;
  // Names inside field markers: display names to field names (`toNames`)
  // or back.
  void renameFieldMarkers(zString& text, bool toNames) const;
  // The extension of the compression type, e.g. ".JPG".
  zString photoFileExtension() const;
  // The current record's photo file of holder key 0.
  zString photoFilePath() const;
  int64_t countPhotoName(const zString& name);
  void deletePhotoFiles(const zString& name);
  int checkIntegrity();
  // A stored photo-file value as a plain file name: folder parts dropped,
  // so that a record can never name a file elsewhere.
  static zString photoBaseName(const zString& stored);

  dbRecord record;
  std::vector<ColumnBinding> bindings;
  int64_t tableCount = 0;
  int64_t selectionCount = 0;
  // The WHERE text of the last selection that found records.
  std::string lastWhere;
  // The main frame recomputes its command states after a move.
  std::function<void()> commandStatesChanged;

 private:
  int moveTo(int (dbConnection::*fetch)(), int64_t number, bool readAgain = true);
  // After a fetch: the row read again by its key; false when that failed.
  bool afterFetch(bool readAgain = true);
  int rereadCurrentRow();
  void notifyCommandStates();
  struct StatementColumns;
  void addFieldParams(StatementColumns& columns, bool forUpdate);
  void addSpecialParams(StatementColumns& columns);
  ParamBinding keyParam() const;
  int runSpecialUpdate(const std::vector<int>& specials);
  void readBody(ObjectStream& s);
  void readLocation(ObjectStream& s);
  void readOldLocation(ObjectStream& s);
  void readSingleDesign(ObjectStream& s);
  bool readDesigns(ObjectStream& s);
  void readFirstNumberingTail(ObjectStream& s);
  void readSecondNumberingTail(ObjectStream& s);
  void writeBody(ObjectStream& s);
  void drawRandomId();
  bool fail();
  void moveOldLayouts();
};
