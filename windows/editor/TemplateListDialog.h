// The designs of the open badge database as the user maintains them: the
// Revise Template List dialog replaces, adds, deletes and purges designs;
// the Select Dossier Template dialog chooses the design the dossier display
// shows. A design exists while it has a name; deleting one empties its name.
#pragma once

#include "windows/editor/AssignWindow.h"
#include "platform/framework/Dialog.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class BadgeDescriptor;
class BadgeTable;
class MergeTexts;
class QComboBox;
class QListWidget;

// The named designs, lowest number first, each with its line "%2d - name".
std::vector<std::pair<int32_t, zString>> designLines(const BadgeDescriptor& descriptor);
// The design number a line starts with (0 when it starts with none).
int32_t designNumberOfLine(const zString& line);

// What the design list asks of the program around it.
struct TemplateListServices {
  AssignSurroundings surroundings;
  // Change (imported false) or Import stored design n: the view shows it
  // anew and the activity log notes it.
  std::function<void(int32_t design, bool imported)> designStored;
};

// Built with its list filled; run() keeps it until Done.
class TemplateListDialog : public fw::Dialog {
 public:
  // The designs of `descriptor`; `table` counts the records that use one,
  // and with `merge` the assignment window draws a design's fields.
  TemplateListDialog(QWidget* parent, BadgeDescriptor& descriptor, BadgeTable& table, const MergeTexts& merge,
                     TemplateListServices services);

  void fill();
  void onButton(int id) override;

 private:
  // Replaces design n (Change) or adds it (Import) from a template file.
  void editDesign(bool import, int32_t design);
  void deleteDesign();
  void purge();
  // Empties the designs' names and saves the database; nothing changes
  // when the save fails.
  void removeDesigns(const std::vector<int32_t>& designs);
  // The design number of the selected line, or -1 for none.
  int32_t selectedDesign() const;

  BadgeDescriptor& descriptor_;
  BadgeTable& table_;
  const MergeTexts& merge_;
  TemplateListServices services_;
  QListWidget* list_ = nullptr;
};

class DossierTemplateDialog : public fw::Dialog {
 public:
  DossierTemplateDialog(QWidget* parent, const BadgeDescriptor& descriptor);

  // True for OK. Without a chosen line the chosen design is the current
  // dossier design, so OK changes nothing.
  bool choose();
  int32_t chosenDesign() const { return chosen_; }

  void onButton(int id) override;

 private:
  void follow();

  QComboBox* list_ = nullptr;
  int32_t chosen_ = -1;
};
