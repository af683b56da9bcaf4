// The photo store of the open database: the photo folder and the holders'
// sub-folders, where a record's photo files live, how they are counted and
// removed, and the integrity check of shared photo files.
#pragma once

#include "database/BadgeDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class BadgeTable;
class dbConnection;

// The folder of photo holder `key`: `folder` for 0, its sub-folder named by
// the key above 0.
zString photoKeyFolder(const Filename& folder, int key);

class PhotoStore {
 public:
  PhotoStore(BadgeDescriptor& descriptor, BadgeTable& table, dbConnection& connection)
      : descriptor_(descriptor), table_(table), connection_(connection) {}
  PhotoStore(const PhotoStore&) = delete;
  PhotoStore& operator=(const PhotoStore&) = delete;

  // The extension of the compression type, e.g. ".JPG".
  zString photoFileExtension() const;
  // The current record's photo file of holder key 0.
  zString photoFilePath() const;
  // Records whose photo file has the base name of `name`.
  int64_t countPhotoName(const zString& name);
  void deletePhotoFiles(const zString& name);
  // Empties the photo folder and the folders of the other holders.
  void emptyFolders();
  // What the integrity check did.
  struct IntegrityResult {
    enum class Outcome { kNotRun, kNoErrors, kFilesMoved, kSomeNotMoved };
    Outcome outcome = Outcome::kNotRun;
    // The report beside the descriptor, written when shared files were found.
    std::string reportFile;
  };
  // The check's stages, for the window that shows them: the names made
  // plain (with a percentage), the search for shared names (no percentage),
  // the shared files moved (their count, then a percentage).
  enum class IntegrityStage { kCheckingNames, kSearching, kMovingShared };
  struct IntegrityProgress {
    std::function<void(IntegrityStage stage, std::size_t sharedCount)> began;
    std::function<void(int percent)> percent;
    std::function<void()> ended;
  };
  // Whether the check is due on a table with records; one due on an empty
  // table is marked done here.
  // A descriptor that cannot be stored again leaves its reason in `why`.
  bool integrityCheckWanted(DescriptorProblem* why = nullptr);
  // Moves photo files shared by several records to a backup folder, clears
  // the records' references and writes a report beside the descriptor;
  // runs only when it is due.
  IntegrityResult checkIntegrity(const IntegrityProgress& progress = {}, DescriptorProblem* why = nullptr);
  // Creates the photo folder when it is missing; true when the setting changed.
  bool makePhotoFolder();
  // Removes the holders (other than key 0) that no named design shows,
  // with their photo sub-folders; saves with a backup when one went.
  // Answers the number removed.
  int32_t purgePhotoKeys(DescriptorProblem* why = nullptr);
  // A stored photo-file value as a plain file name: folder parts dropped,
  // so that a record can never name a file elsewhere.
  static zString photoBaseName(const zString& stored);

 private:
  BadgeDescriptor& descriptor_;
  BadgeTable& table_;
  dbConnection& connection_;
};
