/*
 * Each read runs as a task on Qt's global pool, and the object keeps its future. The static take
 * reaches the newest living object through one shared pointer; the destructor puts the outer
 * object back.
 */
#include "photo/PhotoReadAhead.h"

#include "photo/PhotoCodec.h"

#include <QThreadPool>

#include <algorithm>

namespace {
PhotoReadAhead* live = nullptr;
}  // namespace

PhotoReadAhead::PhotoReadAhead() : outer_(live) { live = this; }

PhotoReadAhead::~PhotoReadAhead() {
  live = outer_;
  for (Read& read : reads_)
    if (read.picture.valid()) read.picture.wait();
}

void PhotoReadAhead::start(const std::string& photoFile, int type) {
  // The shared pointer keeps the task alive until the pool has run it.
  auto read = std::make_shared<std::packaged_task<DibBlock()>>(
      [photoFile, type] { return PhotoCodec::readQuietly(photoFile, type); });
  reads_.push_back({photoFile, type, read->get_future()});
  QThreadPool::globalInstance()->start([read] { (*read)(); });
}

std::unique_ptr<DibImage> PhotoReadAhead::take(const std::string& photoFile, int type) {
  if (!live) return nullptr;
  auto& reads = live->reads_;
  const auto found = std::find_if(reads.begin(), reads.end(), [&](const Read& r) {
    return r.type == type && r.photoFile == photoFile && r.picture.valid();
  });
  if (found == reads.end()) return nullptr;
  // Blocks until this read ends; get() also invalidates the future, so a second take skips the
  // entry.
  DibBlock block = found->picture.get();
  if (block.empty()) return nullptr;
  auto picture = std::make_unique<DibImage>(std::move(block));
  return picture->isNull() ? nullptr : std::move(picture);
}
