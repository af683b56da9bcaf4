#include "database/SelectedDeletion.h"

#include "database/dbData.h"

namespace {

std::filesystem::path photoFolderOf(const dbData& db) {
  const std::string folder = db.descriptor().photoFolder().fullPath();
  return folder.empty() ? std::filesystem::path() : std::filesystem::path(folder);
}

}  // namespace

SelectedDeletion::SelectedDeletion(dbData& db) : db_(db), photos_(photoFolderOf(db)) {}

SelectedDeletion::~SelectedDeletion() { finish(); }

bool SelectedDeletion::moveToNext() {
  const bool first = !started_;
  started_ = true;
  // Rows are read again by key only where the cursor holds keys alone: a
  // row gone meanwhile shows when its delete meets none.
  return (first ? db_.table().firstRecord() : db_.table().nextRecordAsSelected()) == 1;
}

bool SelectedDeletion::currentIsGone() const { return db_.table().record().rowDeleted() != 0; }

int SelectedDeletion::deleteCurrent() { return db_.table().deleteCurrentRows(&photos_); }

void SelectedDeletion::finish() {
  if (finished_ || !started_) return;
  finished_ = true;
  db_.table().reselectNear(1);
}
