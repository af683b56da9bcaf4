// Property sheets (pages on tabs; OK, Cancel and a gray Apply for all) and wizards (pages
// one after the other with Back, Next, Finish and Cancel). Each page is a
// dialog built from its template; the program decides page by page whether
// Next is open and whether a page may be left (Dialog::checkControls unless
// a page overrides leavePage). Buttons carry the ids of the Windows sheets,
// so tests press them by id.
#pragma once

#include <vector>

#include <QDialog>

#include "platform/framework/Dialog.h"

class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace fw {

enum SheetButton { kSheetOk = 1, kSheetCancel = 2, kSheetHelp = 9, kSheetApply = 0x3021, kWizardBack = 0x3023,
                   kWizardNext = 0x3024, kWizardFinish = 0x3025 };

// A page: a dialog template shown inside a sheet or wizard.
class SheetPage : public Dialog {
 public:
  SheetPage(int templateId);
  // May the user leave this page (Next, another tab, OK)? Default: the
  // bound controls check.
  virtual bool leavePage() { return checkControls(); }
  virtual void enterPage() {}
};

class PropertySheet : public Dialog {
 public:
  PropertySheet(QWidget* parent, const zString& caption);
  // The sheet owns its pages.
  void addPage(SheetPage* page);
  SheetPage* page(int index) const { return pages_.at(index); }
  int currentPage() const;
  // Shows page `index` when the current page may be left.
  bool selectPage(int index);
  void onButton(int id) override;

 private:
  QTabWidget* tabs_;
  std::vector<SheetPage*> pages_;
  int shown_ = 0;
};

class Wizard : public Dialog {
 public:
  Wizard(QWidget* parent, const zString& caption);
  void addPage(SheetPage* page);
  SheetPage* page(int index) const { return pages_.at(index); }
  int currentPage() const { return current_; }
  void setNextEnabled(bool enabled);
  bool isNextEnabled() const;
  // Shows the Help button (kSheetHelp), which opens help on `contextId`.
  void setHelpContext(int contextId);
  void onButton(int id) override;

 private:
  void showPage(int index);

  int helpContext_ = 0;
  QPushButton* help_;

  QStackedWidget* stack_;
  std::vector<SheetPage*> pages_;
  int current_ = 0;
  QPushButton* back_;
  QPushButton* next_;
  QPushButton* finish_;
};

}  // namespace fw
