/*
 * Hashes a run of bytes with MD5 and returns the sixteen raw digest bytes by value, not hex text.
 */
#include "platform/win/Md5.h"

#include <QCryptographicHash>

#include <cstring>

std::array<uint8_t, 16> md5Digest(std::string_view bytes) {
  const QByteArray digest = QCryptographicHash::hash(
      QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())), QCryptographicHash::Md5);
  std::array<uint8_t, 16> result{};
  std::memcpy(result.data(), digest.constData(), result.size());
  return result;
}
