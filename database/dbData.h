// The open badge database, made of parts: the descriptor (stored settings
// and the .idc file), the badge table (connection, record buffer, cursor,
// selection and record operations), the merge texts and the photo store.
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
  };

  dbData();
  ~dbData() override;
  dbData(const dbData&) = delete;
  dbData& operator=(const dbData&) = delete;

  BadgeDescriptor& descriptor() { return descriptor_; }
  const BadgeDescriptor& descriptor() const { return descriptor_; }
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
  // is missing or not readable.
  bool openFile(const std::string& path);
  // Makes `path` the own file of a new badge database, with its photo
  // folder beside it.
  void startNewFile(const std::string& path);
  // Writes the descriptor of a revised database with a backup, then makes
  // its badge table anew; with `isNew` it is createNewTableAndSave.
  bool createTableAndSave(bool isNew);
  // Makes a new database: its table (refused when one of that name exists),
  // then its descriptor, then its photo folder, emptied. A failure leaves
  // nothing of this run, and a file it replaces stays whole until then.
  bool createNewTableAndSave();
  // Reads and checks the descriptor and finds its table; on failure the
  // designs are cleared.
  bool readDescriptor(const std::string& path);
  // The User Information command: re-reads the stored texts, runs the
  // dialog and saves when something changed.
  void editUserInformation();
  // Closes the design windows of every named design.
  void closeDesignWindows();

  // Whether `driver` names a driver the badge databases can live on.
  static bool isBadgeDriver(const zString& driver);

 private:
  BadgeDescriptor descriptor_;
  BadgeTable table_;
  PhotoStore photos_;
  MergeTexts merge_;
  Notifications notifications_;
};
