// Users, their security levels and the password digest.
#pragma once

#include "foundation/Storable.h"
#include "platform/framework/zString.h"

#include <array>
#include <cstdint>
#include <functional>

class ObjectStream;

enum SecurityLevel : int32_t { kBrowse = 0, kNormal = 1, kSupervisory = 2, kMaster = 3 };

// Values a site sets for its installation (section `Install` of the INI file).
struct InstallationSettings {
  // Password of the MASTER user made on first start, shown by the login
  // dialog while that user still has it.
  zString defaultPassword = "PLOVEX";
  // Identifies the installation inside every digest; at most 8 characters,
  // and an empty value makes every digest empty (nobody can log in).
  zString installationValue = "MQ0001";
  // The 11 characters hashed in front of every password; empty or any other
  // length keeps the built-in prefix.
  zString digestPrefix;

  static constexpr const char* kSection = "Install";
  // Reads the three keys through `read` (section, key, default).
  static InstallationSettings fromProfile(
      const std::function<zString(const zString&, const zString&, const zString&)>& read);
};

const InstallationSettings& installationSettings();
// Reads the installation settings from the program's INI file; the frame
// calls it before it loads the users list.
void loadInstallationSettings();
void setInstallationSettings(const InstallationSettings& settings);

// The string table the level names come from: the program's own unless a
// lookup is installed.
using StringLookup = std::function<zString(int)>;
void setUserStringLookup(StringLookup lookup);

// 16 upper-case hexadecimal digits, or empty without an installation value.
zString passwordDigest(const zString& plainPassword);
// The 16 digest bytes folded to four 16-bit words, printed "%04X" each.
zString foldMd5Digest(const std::array<uint8_t, 16>& d);
// 1 when the digest of the password is not empty and equals `storedDigest`
// compared without regard to case.
int verifyPassword(const zString& plainPassword, const zString& storedDigest);
// The name of a level 0-3 from the string table, empty for any other value.
zString levelName(int level);
// Passwords of the older list forms were kept with each byte XOR-ed with one
// value; the same operation restores them.
zString unscrambleLegacyPassword(const zString& stored);
inline constexpr uint8_t kLegacyPasswordKey = 0xA5;

class UserInfo : public zStorable {
  DECLARE_STORABLE(UserInfo)

 public:
  UserInfo();
  UserInfo(const zString& name, const zString& plainPassword, int32_t level);
  UserInfo(const UserInfo& other);
  UserInfo& operator=(const UserInfo&) = delete;

  void persist(ObjectStream& stream) override;

  zString name;
  zString password;  // the digest
  int32_t level = kBrowse;
};
