// The Revise Database Fields dialog: a new field list built from the old
// fields (moved over, back, or left out) and new ones, within the record
// space the driver allows; then the restructure that rebuilds the database
// on the new list.
#pragma once

#include "windows/setup/FieldSpecText.h"
#include "windows/setup/Restructure.h"
#include "platform/framework/Dialog.h"

#include <cstdint>
#include <vector>

class BadgeDescriptor;
class BadgeTable;
class dbConnection;

class ReviseFieldsDialog : public fw::Dialog {
 public:
  // The open database's parts, as the restructure rebuilds them.
  ReviseFieldsDialog(QWidget* parent, const BadgeDescriptor& descriptor, BadgeTable& table, dbConnection& connection);

  // Runs modally; true when it ended with OK.
  bool runModal() { return run() == 1; }
  // Rebuilds the database on the new list: 0 when it was rebuilt, 1 when
  // nothing was done or the rebuild failed (the database is then as it was).
  // The caller shows the wait cursor meanwhile.
  int applyRestructure(const Restructure::Hooks& hooks = {});
  const Restructure::Result& result() const { return result_; }

  void onButton(int id) override;

  const std::vector<FieldSpecText>& oldEntries() const { return old_; }
  const std::vector<FieldSpecText>& newEntries() const { return new_; }
  int32_t remainingSpace() const { return limit_ - used_; }

 private:
  bool isOldField(const FieldSpecText& entry) const;
  bool nameInUse(const zString& name, const std::vector<FieldSpecText>& list) const;
  bool aliasInUse(const zString& alias) const;
  int32_t space(const FieldSpecText& entry) const { return entry.recordSpace(sizes_); }
  int selected(int listId) const;
  // Moves old entry `index` to the new list; false when it stays.
  bool moveOver(std::size_t index, bool tell);
  // Moves new entry `index` back; false when it stays.
  bool moveBack(std::size_t index, bool tell);
  void move();
  void moveAll();
  void addField();
  void deleteField();
  void refresh(int oldSelection, int newSelection);
  int32_t userFieldLimit() const;

  const BadgeDescriptor& descriptor_;
  BadgeTable& table_;
  dbConnection& connection_;
  FieldColumnSizes sizes_;
  std::vector<FieldSpecText> old_;
  std::vector<FieldSpecText> new_;
  int32_t limit_ = 0;
  int32_t used_ = 0;
  int setChanged_ = 0;
  Restructure::Result result_;
};
