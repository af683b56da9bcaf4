// The one-line text form of a field definition, as the field lists of the
// creation guide and the field revision show it:
//   Name ‹Alias› «TypeCode»[*]
// with the alias part only when it differs from the name. Both roads build
// the line here and read the definition back from it, so the two never
// disagree about what a line means. Texts are Windows-1252 bytes.
#pragma once

#include "database/dbStruct.h"

#include <cstdint>

class dbConnection;

// The record space of the column kinds whose size the driver decides.
struct FieldColumnSizes {
  int32_t numeric = 0;
  int32_t date = 0;
  int32_t time = 0;
  int32_t timestamp = 0;

  // As the driver's type catalog gives them for new columns.
  static FieldColumnSizes of(dbConnection& connection);
};

class FieldSpecText {
 public:
  // The delimiters of the line; an alias or fill character holding one of
  // them would make the line read back as another field.
  static constexpr char kAliasOpen = '\x8B';   // ‹
  static constexpr char kAliasClose = '\x9B';  // ›
  static constexpr char kTypeOpen = '\xAB';    // «
  static constexpr char kTypeClose = '\xBB';   // »
  static constexpr char kLabelOpen = '\x93';   // “
  static constexpr char kLabelClose = '\x94';  // ”

  explicit FieldSpecText(zString text) : text_(std::move(text)) {}

  // The line of `field`; `leftOut` appends the mark that keeps the entry out
  // of the database.
  static FieldSpecText build(const FieldDefinition& field, bool leftOut = false);

  // An alias may hold none of the delimiters, nor < or > (merge texts).
  static bool isAcceptableAlias(const zString& alias);
  // A fill character may not be one of the delimiters.
  static bool isAcceptableFill(char fill);

  const zString& text() const { return text_; }

  zString name() const;
  zString alias() const;
  int32_t type() const;
  int32_t kind() const;
  uint32_t length(const FieldColumnSizes& sizes) const;
  uint32_t counterValue() const;
  uint32_t counterIncrement() const;
  uint32_t fixedLength() const;
  uint8_t fillCharacter() const;
  zString trueLabel() const;
  zString falseLabel() const;
  bool isLeftOut() const;

  // What the field takes of the database's maximum row size.
  int32_t recordSpace(const FieldColumnSizes& sizes) const;
  // Every definition the line holds, over a fresh definition.
  FieldDefinition definition(const FieldColumnSizes& sizes) const;

 private:
  // The type code: the text after the last «, up to its ».
  zString typeCode() const;
  // The numbers of a code after its letter, split at '/'.
  uint32_t codeNumber(int index) const;
  // The character after the `slashes`-th '/' of the code.
  uint8_t codeFill(int slashes) const;
  zString label(int which) const;

  zString text_;
};
