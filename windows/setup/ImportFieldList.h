// What the open database keeps for filling a new badge table from a
// delimited text file: one entry per text column, in column order, telling
// which user field or special column the column feeds.
#pragma once

#include "platform/framework/zString.h"

#include <cstdint>
#include <string>
#include <vector>

struct ImportField {
  // Roles other than these feed the next user field.
  enum Role : int32_t { kUserField = 0, kPhotoFile = 7, kTemplateNumber = 8, kChangedFlag = 9 };

  zString columnName;  // title of the text column
  zString fieldName;   // the user field it feeds
  int32_t wizardFirst = 0;
  int32_t wizardSecond = 0;
  int32_t role = kUserField;
  int32_t skip = 0;  // 1: the column is passed over
  int32_t width = 40;  // most characters taken into a text field
  int32_t rejectIfLonger = 0;  // 1: a longer value rejects the line

  bool operator==(const ImportField&) const = default;
};

class ImportFieldList {
 public:
  static constexpr int32_t kDefaultStep = 10;

  explicit ImportFieldList(int32_t step = kDefaultStep, ImportField defaultEntry = {});

  int32_t count() const { return static_cast<int32_t>(entries_.size()); }
  // Entry `index`; an index beyond the end first grows the list (to the
  // larger of count + step and index + 1) with copies of the default entry.
  ImportField& at(int32_t index);
  // Entry `index` without growing: the default entry beyond the end.
  const ImportField& entry(int32_t index) const;
  const ImportField& defaultEntry() const { return default_; }

 private:
  int32_t step_;
  ImportField default_;
  std::vector<ImportField> entries_;
};

// The import settings of the open database; the file name empty means no
// import.
struct ImportSettings {
  ImportFieldList fields;
  char delimiter = ',';
  std::string file;
  bool skipFirstLine = false;
};
