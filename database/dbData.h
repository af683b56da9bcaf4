// The open badge database, made of parts: the descriptor (stored settings
// and the .idc file), the ODBC connection, the badge table (record buffer,
// cursor, selection and record operations), the merge texts and the photo
// store.
// It opens a descriptor on its table and ties the parts' work together.
#pragma once

#include "database/BadgeDescriptor.h"
#include "database/BadgeTable.h"
#include "database/MergeTexts.h"
#include "database/PhotoStore.h"
#include "design/Card.h"
#include "foundation/Storable.h"

#include <array>
#include <functional>
#include <string>

class dbData : public zStorable {
  DECLARE_STORABLE(dbData)

 public:
  static constexpr const char* kProductName = "Marquellinor";
  static constexpr const char* kAccessDriver = "Microsoft Access Driver (*.mdb)";
  static constexpr const char* kDefaultDataSource = "IDBADGE__VELLACARD";

  // What the open database asks of the windows above it; the owner of the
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
    // The data-source target (dbConnection::dataSourceTarget) the
    // descriptor at an absolute path was made or last opened with, empty
    // when none is known, and keeping a new one. The descriptor file has
    // no room for it, so the program keeps it; unset, open asks nothing.
    std::function<zString(const std::string& descriptorPath)> recallSourceTarget;
    std::function<void(const std::string& descriptorPath, const zString& target)> keepSourceTarget;
  };

  // What opening a database asks the user; an unset question is answered no.
  struct OpenQuestions {
    // Whether to store the current century in place of `stored`.
    std::function<bool(uint32_t stored, uint32_t current)> moveCentury;
    // Whether to open the database although its data source `source` now
    // points at `target`, not at `known` as when it was last opened.
    std::function<bool(const zString& source, const zString& target, const zString& known)> openMovedSource;
    // Tells that a design's picture file `name` is not found.
    std::function<void(const zString& name)> pictureMissing;
  };

  dbData();
  ~dbData() override;
  dbData(const dbData&) = delete;
  dbData& operator=(const dbData&) = delete;

  BadgeDescriptor& descriptor() { return descriptor_; }
  const BadgeDescriptor& descriptor() const { return descriptor_; }
  // The connection the table runs on: for the work on the data source
  // itself (creating, finding and dropping tables, its catalogs).
  dbConnection& connection() { return connection_; }
  const dbConnection& connection() const { return connection_; }
  BadgeTable& table() { return table_; }
  const BadgeTable& table() const { return table_; }
  const MergeTexts& merge() const { return merge_; }
  PhotoStore& photos() { return photos_; }
  const PhotoStore& photos() const { return photos_; }
  Notifications& notifications() { return notifications_; }

  // The body of the descriptor file.
  void persist(ObjectStream& stream) override;

  // The descriptor's settings and the table's state as a new or re-read
  // database starts from.
  void reset(int32_t fieldCount = 0);

  // The Open command's work on an existing descriptor file: false when it
  // is missing or not readable. `why` says what the user is to be told,
  // also when it opened but could not be stored again.
  bool openFile(const std::string& path, const OpenQuestions& ask = {}, DescriptorProblem* why = nullptr);
  // Makes `path` the own file of a new badge database, with its photo
  // folder beside it.
  void startNewFile(const std::string& path);
  // Writes the descriptor of a revised database with a backup, then makes
  // its badge table anew; with `isNew` it is createNewTableAndSave. `why`
  // says why it failed.
  bool createTableAndSave(bool isNew, DescriptorProblem* why = nullptr);
  // Makes a new database: its table (refused when one of that name exists),
  // then its descriptor, then its photo folder, emptied. A failure leaves
  // nothing of this run, and a file it replaces stays whole until then.
  bool createNewTableAndSave(DescriptorProblem* why = nullptr);
  // Makes the badge table when every name fits the driver; `why` names the
  // one that does not.
  bool createTable(DescriptorProblem* why = nullptr);
  // Reads and checks the descriptor and finds its table; on failure the
  // designs are cleared. `why` as for openFile.
  bool readDescriptor(const std::string& path, const OpenQuestions& ask = {}, DescriptorProblem* why = nullptr);
  // The User Information command: re-reads the stored texts, runs the
  // dialog and saves when something changed; `why` says what failed.
  void editUserInformation(DescriptorProblem* why = nullptr);
  // Closes the design windows of every named design.
  void closeDesignWindows();

  // Whether `driver` names a driver the badge databases can live on.
  static bool isBadgeDriver(const zString& driver);

 private:
  // The descriptor file's absolute path, under which the program keeps its
  // data source's target.
  std::string absoluteOwnFile() const;
  void keepSourceTarget(const zString& target);

  BadgeDescriptor descriptor_;
  dbConnection connection_;
  BadgeTable table_;
  PhotoStore photos_;
  MergeTexts merge_;
  Notifications notifications_;
};
