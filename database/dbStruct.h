// The user-field definitions of a badge database.
#pragma once

#include "foundation/ObjectStream.h"
#include "resources/Ids.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct FieldDefinition {
  enum Type : int32_t { kText = 0, kNumeric = 1, kCounter = 2 };
  enum Kind : int32_t { kPlain = 0, kDate = 1, kTime = 2, kTimestamp = 3, kLogical = 4 };

  zString name;
  zString alias;  // shown to the user; empty: the name
  int32_t type = kText;
  int32_t autoFillIn = 0;
  int32_t fieldLock = 0;
  int32_t hidden = 0;
  int32_t alarm = 0;
  int32_t hasValueList = 0;
  std::vector<zString> valueList;
  int32_t kind = kPlain;
  uint32_t length = 0;  // text length, or decimals of a numeric field
  // Set when the columns are bound, never stored.
  int16_t sqlType = 0;
  int16_t precision = 0;
  int16_t scale = 0;
  uint32_t counterIncrement = 0;
  uint32_t counterValue = 0;
  uint32_t fixedLength = 0;
  uint8_t fillCharacter = 0;
  int32_t nullable = 1;
  zString trueLabel = "True";
  zString falseLabel = "False";
  uint32_t displayOrder = 0;

  bool operator==(const FieldDefinition&) const = default;
};

class dbStruct : public zStorable {
  DECLARE_STORABLE(dbStruct)

 public:
  static constexpr uint32_t kVersion = 10;
  static constexpr int kSpecialColumns = 4;

  dbStruct() = default;
  dbStruct(const dbStruct& other) : zStorable(other), fields(other.fields), sortEntries(other.sortEntries) {}
  dbStruct& operator=(const dbStruct& other) {
    fields = other.fields;
    sortEntries = other.sortEntries;
    return *this;
  }

  void persist(ObjectStream& stream) override;

  int32_t count() const { return static_cast<int32_t>(fields.size()); }
  void resize(int32_t count);
  // Shortens the definitions to `count` (the older descriptors store the
  // count again after the definitions).
  void truncate(int32_t count);

  zString displayName(int32_t i) const;
  zString nameFromDisplay(const zString& text) const;
  zString displayFromName(const zString& text) const;

  std::vector<FieldDefinition> fields;
  // One per field, then four for the special columns: 0 no sort, +c / -c
  // ascending / descending by column c (1-based).
  std::vector<int32_t> sortEntries = std::vector<int32_t>(kSpecialColumns, 0);

  // The version of the form last read; 0 for the oldest form.
  uint32_t versionRead = kVersion;

 private:
  void readFields(ObjectStream& stream);
  // The value-list texts of the last write: the stream tells objects apart
  // by address, so they must outlive it.
  std::vector<std::unique_ptr<zStorable>> writtenTexts_;
};

class UserData : public zStorable {
  DECLARE_STORABLE(UserData)

 public:
  static constexpr int kItems = 6;
  // Company, street, city, state, post code, country.
  static constexpr int32_t kCaptionIds[kItems] = {ids::str::kCompanyCaption, ids::str::kStreetCaption,
                                                  ids::str::kCityCaption,    ids::str::kStateCaption,
                                                  ids::str::kPostCodeCaption, ids::str::kCountryCaption};

  void persist(ObjectStream& stream) override;
  void assign(const UserData& other) { items = other.items; }

  std::array<zString, kItems> items{};
};
