/*
 * Converts a custom card size to and from a small stream record: header text, version, width,
 * height. The two file functions only move whole byte strings and leave the format to bytesOf and
 * fromBytes, whose field order must stay the same.
 */
#include "design/CustomSizeFile.h"

#include "foundation/ObjectStream.h"
#include "platform/win/FileSystem.h"

#include <cmath>

namespace sizefile {

namespace {
// Size files are the user's own documents, readable like any other.
constexpr unsigned kFileMode = 0644;

bool usable(float inches) { return std::isfinite(inches) && inches > 0; }
}  // namespace

std::string bytesOf(const CustomCardSize& size) {
  ObjectStream stream = ObjectStream::intoMemory();
  stream.writeString(kHeader);
  stream.writeInt(kVersion);
  stream.writeFloat(size.width);
  stream.writeFloat(size.height);
  return stream.bytes();
}

Read fromBytes(std::string bytes, CustomCardSize& size) {
  ObjectStream stream = ObjectStream::fromBytes(std::move(bytes));
  zString header;
  stream.readString(header);
  int32_t version = 0;
  if (stream.good() && header == kHeader) stream.readInt(version);
  // Only a right header lets the version be read, so a wrong header leaves it 0 and ends as
  // kInvalid below. Another version leaves here, before its floats are read in a layout it may not
  // have.
  if (stream.good() && header == kHeader && version != kVersion) return Read::kOtherVersion;
  CustomCardSize read;
  if (stream.good() && version == kVersion) {
    stream.readFloat(read.width);
    stream.readFloat(read.height);
  }
  if (!stream.good() || version != kVersion || !usable(read.width) || !usable(read.height)) return Read::kInvalid;
  size = read;
  return Read::kLoaded;
}

Read fromFile(const std::string& path, CustomCardSize& size) {
  std::string bytes;
  if (win::readWholeFile(path, bytes) != win::FileRead::kRead) return Read::kCannotOpen;
  return fromBytes(std::move(bytes), size);
}

bool toFile(const std::string& path, const CustomCardSize& size) {
  return win::replaceFile(path, bytesOf(size), kFileMode);
}

}  // namespace sizefile
