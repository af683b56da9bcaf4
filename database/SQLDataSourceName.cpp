/*
 * Stores and reads a data source, with user id and password joined into one reversibly scrambled
 * text. The id's length is written before that text and serves twice on reading: it yields the key
 * bytes, and it tells where the id ends and the password begins.
 */
#include "database/SQLDataSourceName.h"

#include "foundation/ObjectStream.h"

DEFINE_STORABLE(SQLDataSourceName)

namespace {

constexpr int32_t kMarker = -1;
constexpr uint8_t kShift = 0x5D;

// Key byte for position i of a text whose user id is `userIdLength` long.
// Never 0, so no byte is stored as it is.
uint8_t keyByte(int32_t userIdLength, std::size_t i) {
  const auto key = static_cast<uint8_t>(0xA7 ^ (userIdLength * 31 + static_cast<int>(i) * 17));
  return key ? key : 0x3C;
}

// With a user id of length 2, 'a' (0x61) at position 0 meets key byte 0x99: the XOR gives 0xF8,
// and adding the shift wraps to 0x55.
zString scramble(const zString& text, int32_t userIdLength) {
  zString out(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i)
    out[i] = static_cast<char>((static_cast<uint8_t>(text[i]) ^ keyByte(userIdLength, i)) + kShift);
  return out;
}

zString unscramble(const zString& text, int32_t userIdLength) {
  zString out(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i)
    out[i] = static_cast<char>(static_cast<uint8_t>(static_cast<uint8_t>(text[i]) - kShift) ^
                               keyByte(userIdLength, i));
  return out;
}

}  // namespace

void SQLDataSourceName::persist(ObjectStream& stream) {
  zStorable::persist(stream);
  if (stream.isWriting()) {
    stream.writeString(name);
    stream.writeInt(kMarker);
    const auto length = static_cast<int32_t>(userId.size());
    stream.writeInt(length);
    stream.writeString(scramble(userId + password, length));
    stream.writeInt(type);
    return;
  }
  name.clear();
  userId.clear();
  password.clear();
  type = kOdbcIni;
  stream.readString(name);
  int32_t value = 0;
  stream.readInt(value);
  // Any other value is the older form's type itself; user id and password then stay empty.
  if (value != kMarker) {
    type = value;
    return;
  }
  int32_t length = 0;
  zString text;
  stream.readInt(length);
  stream.readString(text);
  stream.readInt(type);
  if (!stream.good()) return;
  // A length past the end would make the second substr throw, so it becomes a stream error and
  // both texts stay empty.
  if (length < 0 || static_cast<std::size_t>(length) > text.size()) {
    stream.setError(ObjectStream::kIoError);
    return;
  }
  const zString plain = unscramble(text, length);
  userId = plain.substr(0, static_cast<std::size_t>(length));
  password = plain.substr(static_cast<std::size_t>(length));
}
