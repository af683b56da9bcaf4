// The photo store of the open database: the photo folder and the holders'
// sub-folders, where a record's photo files live, how they are counted and
// removed, and the integrity check of shared photo files.
#pragma once

#include "database/BadgeDescriptor.h"

#include <cstdint>

class BadgeTable;

// The folder of photo holder `key`: `folder` for 0, its sub-folder named by
// the key above 0.
zString photoKeyFolder(const Filename& folder, int key);

class PhotoStore {
 public:
  PhotoStore(BadgeDescriptor& descriptor, BadgeTable& table) : descriptor_(descriptor), table_(table) {}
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
  // Moves photo files shared by several records to a backup folder and
  // writes a report beside the descriptor; runs only when it is due.
  int checkIntegrity();
  // Creates the photo folder when it is missing; true when the setting changed.
  bool makePhotoFolder();
  // Removes the holders (other than key 0) that no named design shows,
  // with their photo sub-folders; saves with a backup when one went.
  // Answers the number removed.
  int32_t purgePhotoKeys();
  // A stored photo-file value as a plain file name: folder parts dropped,
  // so that a record can never name a file elsewhere.
  static zString photoBaseName(const zString& stored);

 private:
  BadgeDescriptor& descriptor_;
  BadgeTable& table_;
};
