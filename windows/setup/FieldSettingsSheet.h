// The Field Settings sheet: per user field the alias shown in place of its
// name, and for numeric and counter fields the decimals, the counter's next
// value and increment, the fixed length and its fill character. These
// change neither the table nor its columns, only the descriptor.
#pragma once

#include "platform/framework/PropertySheet.h"

#include <cstdint>
#include <vector>

class dbStruct;

class FieldSettingsSheet : public fw::PropertySheet {
 public:
  struct NumericRecord {
    int32_t decimals = 0;
    int32_t counterValue = 1;
    int32_t increment = 1;
    int32_t fixedLength = 0;
    zString fill;
    int32_t field = 0;
    int32_t type = 1;
  };

  FieldSettingsSheet(QWidget* parent, const dbStruct& fields);

  // Runs modally; true when it ended with Save.
  bool runModal() { return run() == fw::kSheetOk; }
  // The sheet's aliases and numeric settings become the fields' definitions.
  void apply(dbStruct& fields) const;

  void onButton(int id) override;

  fw::SheetPage& aliasPage() const { return *page(0); }
  fw::SheetPage& numericPage() const { return *page(1); }
  const std::vector<zString>& aliases() const { return aliases_; }

 private:
  void buildAliasPage();
  void buildNumericPage();
  void chooseAliasField(int item);
  void showAlias();
  bool storeAlias();
  void deleteAllAliases();
  // Numeric page: the shown values into the current record; false when a
  // value does not fit its edit.
  bool storeNumeric();
  void chooseNumericField(int item);
  void showNumeric();
  void enableFill();
  bool checkAliases();
  bool checkNumericRecords();

  std::vector<zString> names_;
  std::vector<zString> aliases_;
  // Field index of each item of the aliases combo.
  std::vector<int32_t> aliasFields_;
  int aliasShown_ = 0;
  std::vector<NumericRecord> numeric_;
  int numericShown_ = -1;
  bool showingNumeric_ = false;
};
