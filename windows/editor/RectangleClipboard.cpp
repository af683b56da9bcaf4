/*
 * Saves rectangles to an object stream and reads them back as objects the caller owns; when either
 * direction fails, the caller gets no partial result.
 */
#include "windows/editor/RectangleClipboard.h"

#include "platform/win/FileSystem.h"

namespace rectangle_clipboard {

bool write(const std::string& path, const std::vector<DataRectangle*>& rectangles) {
  win::deleteFile(path);
  ObjectStream stream(path, true);
  stream.writeInt(kMagic);
  stream.writeUInt(static_cast<uint32_t>(rectangles.size()));
  for (const DataRectangle* r : rectangles) stream.writeObjectRef(r);
  // Closed before judging, since a failed close spoils the file just as an earlier write error
  // does.
  const bool closed = stream.close();
  if (closed && stream.good()) return true;
  win::deleteFile(path);
  return false;
}

std::vector<std::unique_ptr<DataRectangle>> read(ObjectStream& stream) {
  std::vector<std::unique_ptr<DataRectangle>> read;
  if (!stream.good()) return read;
  int32_t magic = 0;
  stream.readInt(magic);
  uint32_t count = 0;
  if (magic == kMagic) {
    stream.readUInt(count);
    // The count comes from the file, so it is checked before the loop relies on it.
    if (!stream.expectItems(count, ObjectStream::kMinReferenceBytes)) return read;
  } else if (magic == kSingleMagic) {
    count = 1;
  } else {
    return read;
  }
  for (uint32_t i = 0; i < count && stream.good(); ++i) {
    DataRectangle* r = nullptr;
    stream.readObjectRef(r);
    // Null references are skipped, so the result can be shorter than the count.
    if (r) read.emplace_back(r);
  }
  if (!stream.good()) read.clear();
  return read;
}

std::vector<std::unique_ptr<DataRectangle>> read(const std::string& path) {
  ObjectStream stream(path, false);
  return read(stream);
}

}  // namespace rectangle_clipboard
