// The "Add A Database Field" dialog: asks for one user field (name, alias,
// type, length or decimals, counter settings, fixed length and fill
// character, format). Both roads that define fields by hand run it and turn
// its answer into a field-spec line.
#pragma once

#include "database/dbStruct.h"
#include "platform/framework/Dialog.h"

#include <cstdint>

class AddFieldDialog : public fw::Dialog {
 public:
  // The lengths the caller's database allows: the longest field name and
  // text, and the lengths of a date, a time and a timestamp column.
  struct Limits {
    int32_t maxNameLength = 0;
    int32_t maxTextLength = 0;
    int32_t dateLength = 0;
    int32_t timeLength = 0;
    int32_t timestampLength = 0;
  };

  AddFieldDialog(QWidget* parent, const Limits& limits);

  // Runs modally; true when the field was accepted.
  bool ask();

  bool accepted() const { return accepted_; }
  const zString& name() const { return name_; }
  const zString& alias() const { return alias_; }
  int32_t typeIndex() const { return typeIndex_; }  // FieldDefinition::Type
  uint32_t lengthOrDecimals() const { return lengthOrDecimals_; }
  uint32_t counterStart() const { return counterStart_; }
  uint32_t increment() const { return increment_; }
  uint32_t fixedLength() const { return fixedLength_; }
  char fillCharacter() const { return fill_.empty() ? ' ' : fill_[0]; }
  int32_t formatIndex() const { return formatIndex_; }  // FieldDefinition::Kind
  const zString& trueLabel() const { return trueLabel_; }
  const zString& falseLabel() const { return falseLabel_; }

  // The accepted answer as a field definition.
  FieldDefinition definition() const;

  void onButton(int id) override;

 private:
  void typeChosen(int type);
  void applyFormat();
  void lengthEdited();
  void fixedLengthEdited();
  void enable(std::initializer_list<int> ids, bool on);
  uint32_t editValue(int id) const;
  void setEditValue(int id, uint32_t value);
  bool validate();

  Limits limits_;
  bool accepted_ = false;
  zString name_, alias_;
  zString lengthText_, startText_, incrementText_, fixedText_, fill_;
  int typeIndex_ = FieldDefinition::kText;
  int32_t formatIndex_ = FieldDefinition::kPlain;
  uint32_t lengthOrDecimals_ = 0;
  uint32_t rememberedLength_ = 0;
  uint32_t rememberedDecimals_ = 0;
  uint32_t counterStart_ = 1, increment_ = 1, fixedLength_ = 0;
  zString trueLabel_, falseLabel_;  // never set here: no logical fields are defined by hand
};
