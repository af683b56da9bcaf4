/*
 * Wraps a grab in a temporary BMP file and checks what came back. The constructor makes the name,
 * readFrame loads the file found under it and the destructor deletes it. The byte check runs
 * before DibImage reads the file, so a grab cut short yields no picture.
 */
#include "windows/capture/FrameFile.h"

#include "foundation/MessageDialog.h"
#include "foundation/ResourceString.h"
#include "platform/win/FileSystem.h"
#include "resources/Ids.h"
#include "windows/capture/PictureMessages.h"

#include <QApplication>

#include <cstdint>

TempFrameFile::TempFrameFile() {
  // Without a temporary name made_ stays false, which stops both readFrame and the deletion.
  if (!name_.makeTempName()) return;
  name_.setNameExt("abcd.BMP");
  name_.makeUniqueName();
  made_ = true;
}

TempFrameFile::~TempFrameFile() {
  if (made_) win::deleteFile(name_.fullPath());
}

std::string TempFrameFile::nativePath() const { return win::nativePath(name_.fullPath()); }

bool holdsWholeBitmap(std::string_view bytes) {
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint64_t offset = getLe32(data + 10);
  const int64_t width = static_cast<int32_t>(getLe32(data + 18));
  const int64_t height = static_cast<int32_t>(getLe32(data + 22));
  const uint64_t bits = getLe16(data + 28);
  if (width <= 0 || height == 0 || bits == 0) return false;
  // Rows are padded to 4-byte units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 units, so
  // 12 bytes.
  const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
  // A negative height marks rows stored top down; only its magnitude counts here.
  return bytes.size() >= offset + stride * static_cast<uint64_t>(height < 0 ? -height : height);
}

std::unique_ptr<DibImage> TempFrameFile::readFrame() const {
  if (!made_) return nullptr;
  std::string bytes;
  if (win::readWholeFile(nativePath(), bytes) != win::FileRead::kRead || !holdsWholeBitmap(bytes)) return nullptr;
  PictureRefusal refusal;
  auto picture = std::make_unique<DibImage>(nativePath(), DibImage::kBmp, &refusal);
  tellPictureRefusal(refusal);
  if (picture->isNull() || picture->width() <= 0 || picture->height() <= 0) return nullptr;
  return picture;
}

// Qt stacks override cursors, so each one set here needs its own restore.
WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

void tellCaptureFailed(QWidget* parent) {
  using ids::str::kErrorHeader, ids::str::kCaptureFailed;
  ResourceStringCache::Scope scope;
  MessageDialog box(parent, ResourceStringCache::text(kErrorHeader), ResourceStringCache::text(kCaptureFailed), 0,
                    MessageStyle::kWarningOk);
}
