// The Field Assignments windows: one badge design at its actual size, whose
// text, bar-code and multi-bitmap rectangles the user clicks to say which
// database fields and user-information items they print. One kind works on
// a design of the open database (or a template file being added to it), the
// other on the designs of a database the creation guide is making.
#pragma once

#include "database/dbBadgeRecord.h"
#include "platform/framework/Dialog.h"
#include "platform/framework/display/Display.h"
#include "resources/Ids.h"

#include <QAbstractScrollArea>

#include <functional>
#include <memory>
#include <vector>

class Card;
class DataRectangle;
class QPushButton;
class BadgeDescriptor;
class BadgeTable;
class MergeTexts;

// What a Field Assignments window asks of the main window.
struct AssignSurroundings {
  QWidget* mainWindow = nullptr;
  // The room the window may take: the main window's client area less the
  // caption, the tool bar and the status bar.
  QSize available{800, 600};
  // The main window's status text (empty clears it).
  std::function<void(const zString& text)> showStatus;
  // Whether the window offers both sides of the card with Flip.
  int doubleSided = 0;
  // Pixels per inch of the card pane; 0: the screen's.
  int dpi = 0;
};

// The card at zoom 1, drawn with the merge texts by field aliases.
class AssignPane : public QAbstractScrollArea {
 public:
  AssignPane(QWidget* parent, Card& card, BadgeRecord* record, int dpi);
  ~AssignPane() override;

  Card& card() const { return card_; }
  // The card's size in device pixels.
  QSize preferredExtent() const;
  void redraw();
  // The text, bar-code or multi-bitmap rectangle a click at the viewport
  // point chooses: the last one in the list on the shown side there.
  DataRectangle* rectangleAt(const QPoint& viewportPoint) const;
  const WindowDisplay& display() const { return *display_; }

  // A left click chose a rectangle.
  std::function<void(DataRectangle& rect)> chosen;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void updateScrollRanges();

  Card& card_;
  BadgeRecord* record_;
  std::unique_ptr<WindowDisplay> display_;
};

class AssignWindow : public fw::Dialog {
 public:
  enum ButtonId { kSave = 200, kCancel = 2, kFlip = 299, kHelp = 9 };

  ~AssignWindow() override;

  // 1 when the user saved, 0 otherwise.
  int saved() const { return saved_; }
  // Null when the window ended before it was shown.
  AssignPane* pane() const { return pane_; }
  int32_t designIndex() const { return index_; }
  bool backShown() const;

  void onButton(int id) override;

 protected:
  // The window changes the designs of `descriptor`; it draws them and
  // names their fields through the record of `table` and `merge`.
  AssignWindow(const AssignSurroundings& surroundings, BadgeDescriptor& descriptor, const BadgeTable& table,
               const MergeTexts& merge, int32_t designIndex);

  // Lays the window out around the card and runs it modally.
  void runOn(Card& card, const zString& designName);
  // Whether Cancel may end the window.
  virtual bool closeQuery() = 0;
  virtual void save() = 0;
  virtual int helpContext() const = 0;
  void flip();
  void finish(int saved);

  AssignSurroundings surroundings_;
  BadgeDescriptor& descriptor_;
  int32_t index_;
  int saved_ = 0;

 private:
  void layOut();
  void updateCaption();
  void assign(DataRectangle& rect);

  const MergeTexts& merge_;
  dbBadgeRecord aliases_;
  AssignPane* pane_ = nullptr;
  zString title_;
  std::vector<QPushButton*> buttons_;
  int buttonWidth_ = 0;
};

// Field assignments of design n of the open database (-1: the current
// design), or of a template file the user chooses, to be added as design n.
// Save stores the design and saves the database; the window stays open
// with its work when the database cannot be saved.
class TemplateAssignWindow : public AssignWindow {
 public:
  TemplateAssignWindow(const AssignSurroundings& surroundings, BadgeDescriptor& descriptor, const BadgeTable& table,
                       const MergeTexts& merge, bool import, int32_t designIndex);
  ~TemplateAssignWindow() override;

  // The folder of the last imported template file.
  static zString& lastImportFolder();

 protected:
  bool closeQuery() override { return true; }
  void save() override;
  int helpContext() const override { return ids::help::kFieldAssignments; }

 private:
  std::unique_ptr<Card> working_;
  zString askedName_;
  bool nameAsked_ = false;
};

// Field assignments of design n of a database the creation guide is
// making; a design it does not have yet is read from the template file its
// name gives. Save names the design; Cancel offers to discard the database.
class GuideAssignWindow : public AssignWindow {
 public:
  GuideAssignWindow(const AssignSurroundings& surroundings, BadgeDescriptor& descriptor, const BadgeTable& table,
                    const MergeTexts& merge, int32_t designIndex);

 protected:
  bool closeQuery() override;
  void save() override;
  int helpContext() const override { return ids::help::kNewDatabaseFieldAssignments; }
};
