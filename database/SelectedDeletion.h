// Delete Selected, one record a step: the selection is walked once, each
// record's rows are deleted by key and its photo files found in a listing of
// the photo folder made once; the counts and the selection are made again
// once, at the end, not after every record.
#pragma once

#include "database/PhotoFileIndex.h"

class dbData;

class SelectedDeletion {
 public:
  explicit SelectedDeletion(dbData& db);
  ~SelectedDeletion();
  SelectedDeletion(const SelectedDeletion&) = delete;
  SelectedDeletion& operator=(const SelectedDeletion&) = delete;

  // Moves to the next selected record (the first one on the first call);
  // false when there is none, or the move failed.
  bool moveToNext();
  // Whether the current record is known gone already (another workstation
  // deleted it): there is nothing to delete. A record gone since the
  // selection read it may also show only as its delete meets no row.
  bool currentIsGone() const;
  // Deletes the current record: 1 deleted, 0 failed, -1 gone meanwhile.
  int deleteCurrent();
  // Selects again, at the first record, as deleting them one by one from
  // the first would have left it; the destructor does it when not yet done.
  void finish();

 private:
  dbData& db_;
  PhotoFileIndex photos_;
  bool started_ = false;
  bool finished_ = false;
};
