/*
 * Holds one user's name, password digest and level, and computes and checks the digests. A plain
 * password is joined with the installation value, lowered in case, prefixed, hashed with MD5 and
 * folded to 16 hex digits; verifyPassword repeats this and compares. The installation settings are
 * shared by the whole program and have to be set before the first digest, since another
 * installation value or prefix gives other digests and stored ones no longer match.
 */
#include "app/UserInfo.h"

#include "app/Settings.h"
#include "app/UserList.h"
#include "foundation/ObjectStream.h"
#include "platform/framework/Resources.h"
#include "platform/win/Md5.h"
#include "resources/Ids.h"

#include <array>
#include <cstdio>
#include <strings.h>

namespace {

// A local static is built on first use, so it is ready even for code that runs during static
// initialization.
InstallationSettings& settingsStore() {
  static InstallationSettings settings;
  return settings;
}

StringLookup& stringLookup() {
  static StringLookup lookup;
  return lookup;
}

// The built-in digest prefix, kept scrambled so that it does not stand in
// the program file as text; restored before each use.
constexpr uint8_t kPrefixKey = 0x5C;
constexpr std::array<uint8_t, 11> kScrambledPrefix = {
    'V' ^ kPrefixKey, 'e' ^ kPrefixKey, 'l' ^ kPrefixKey, 'l' ^ kPrefixKey,
    'a' ^ kPrefixKey, 'c' ^ kPrefixKey, 'a' ^ kPrefixKey, 'r' ^ kPrefixKey,
    'd' ^ kPrefixKey, ':' ^ kPrefixKey, '7' ^ kPrefixKey};
constexpr std::size_t kPrefixLength = kScrambledPrefix.size();
constexpr std::size_t kMaxInstallationValue = 8;

zString digestPrefix() {
  const zString& configured = settingsStore().digestPrefix;
  // A configured prefix counts only at exactly 11 characters; at 10 or 12 the built-in one is
  // used. XOR with the same key restores it.
  if (configured.size() == kPrefixLength) return configured;
  zString prefix;
  for (uint8_t c : kScrambledPrefix) prefix += static_cast<char>(c ^ kPrefixKey);
  return prefix;
}

// Lower case as the Windows ANSI code page (1252) defines it.
char ansiLower(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b >= 'A' && b <= 'Z') return static_cast<char>(b + 32);
  // 0xC0 becomes 0xE0, but 0xD7 is the multiplication sign and has no lower case. The letters in
  // the switch do not follow the distance of 32.
  if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return static_cast<char>(b + 32);
  switch (b) {
    case 0x8A: return static_cast<char>(0x9A);
    case 0x8C: return static_cast<char>(0x9C);
    case 0x8E: return static_cast<char>(0x9E);
    case 0x9F: return static_cast<char>(0xFF);
    default: return c;
  }
}

}  // namespace

InstallationSettings InstallationSettings::fromProfile(
    const std::function<zString(const zString&, const zString&, const zString&)>& read) {
  InstallationSettings defaults;
  InstallationSettings s;
  s.defaultPassword = read(kSection, "DefaultPassword", defaults.defaultPassword);
  s.installationValue = read(kSection, "InstallationId", defaults.installationValue);
  s.digestPrefix = read(kSection, "PasswordPrefix", "");
  return s;
}

const InstallationSettings& installationSettings() { return settingsStore(); }

void setUserStringLookup(StringLookup lookup) { stringLookup() = std::move(lookup); }

void loadInstallationSettings() {
  setInstallationSettings(InstallationSettings::fromProfile(
      [](const zString& section, const zString& key, const zString& defaultValue) {
        return readIniString(section, key, defaultValue);
      }));
}

void setInstallationSettings(const InstallationSettings& settings) {
  settingsStore() = settings;
  // Only the first 8 characters count: ABCDEFGHIJ is kept as ABCDEFGH.
  if (settingsStore().installationValue.size() > kMaxInstallationValue)
    settingsStore().installationValue.resize(kMaxInstallationValue);
}

zString passwordDigest(const zString& plainPassword) {
  const zString& installation = settingsStore().installationValue;
  // Without an installation value there is no digest, and verifyPassword then refuses every
  // password.
  if (installation.empty()) return {};
  zString text = plainPassword + installation;
  // The prefix is added after this loop and keeps its case. Passwords that differ only in case
  // give the same digest.
  for (char& c : text) c = ansiLower(c);
  return foldMd5Digest(md5Digest(digestPrefix() + text));
}

zString foldMd5Digest(const std::array<uint8_t, 16>& d) {
  // Reads two bytes as one word, high byte first. The eight words are then paired from the outside
  // in: bytes 14 and 15 of 12 34 with bytes 0 and 1 of AB CD give 1234 ^ ABCD = B9F9 as the first
  // four digits.
  auto word = [&d](int i) { return static_cast<unsigned>(d[2 * i] * 256 + d[2 * i + 1]); };
  char out[17];
  std::snprintf(out, sizeof out, "%04X%04X%04X%04X", word(7) ^ word(0), word(6) ^ word(1),
                word(5) ^ word(2), word(4) ^ word(3));
  return out;
}

int verifyPassword(const zString& plainPassword, const zString& storedDigest) {
  const zString digest = passwordDigest(plainPassword);
  // Hex digits may be stored in either case. The test for empty keeps an empty stored digest from
  // matching an empty computed one.
  return !digest.empty() && digest.size() == storedDigest.size() &&
         strcasecmp(digest.c_str(), storedDigest.c_str()) == 0;
}

zString levelName(int level) {
  static constexpr int kIds[] = {ids::str::kBrowseLevel, ids::str::kNormalLevel, ids::str::kSupervisoryLevel,
                                 ids::str::kMasterLevel};
  // Guards the index into kIds. A lookup that has been set goes before the program's resources.
  if (level < 0 || level > 3) return {};
  return stringLookup() ? stringLookup()(kIds[level]) : fw::loadString(kIds[level]);
}

zString unscrambleLegacyPassword(const zString& stored) {
  zString plain = stored;
  // XOR undoes itself, so a second call gives the stored text again.
  for (char& c : plain) c = static_cast<char>(static_cast<uint8_t>(c) ^ kLegacyPasswordKey);
  return plain;
}

DEFINE_STORABLE(UserInfo)

UserInfo::UserInfo() = default;

UserInfo::UserInfo(const zString& userName, const zString& plainPassword, int32_t userLevel)
    : name(userName), password(passwordDigest(plainPassword)), level(userLevel) {
  // Making or copying a user marks the list as changed; the default constructor does not.
  UserList::setChanged(true);
}

UserInfo::UserInfo(const UserInfo& other)
    : zStorable(other), name(other.name), password(other.password), level(other.level) {
  UserList::setChanged(true);
}

// The order of the fields is the stored format, and reading has to follow writing exactly.
// `password` holds the digest, not the plain text.
void UserInfo::persist(ObjectStream& stream) {
  zStorable::persist(stream);
  stream.persistString(name);
  stream.persistString(password);
  if (stream.isWriting())
    stream.writeInt(level);
  else
    stream.readInt(level);
}
