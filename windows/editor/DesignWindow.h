// The badge design editor: an MDI child that shows one design on a design
// canvas and edits a working copy of it. The design in the database or the
// template file is replaced only when the user saves.
#pragma once

#include "foundation/Filename.h"
#include "platform/framework/MdiFrame.h"
#include "platform/framework/zString.h"

#include <functional>
#include <memory>

class BadgeRecord;
class Card;
class DesignCanvas;
class EditToolBar;
class ToolPalette;
class BadgeDescriptor;
class BadgeTable;
class dbData;
struct CanvasServices;

// What a design window asks of the main window; the program's design
// commands implement it over the main frame.
class DesignWindowHost {
 public:
  virtual ~DesignWindowHost() = default;
  // The open badge database (null when none is open).
  virtual dbData* openDatabase() = 0;
  virtual int userLevel() const = 0;
  virtual bool databaseViewOpen() const = 0;
  virtual BadgeRecord* currentRecord() { return nullptr; }
  // Status bar.
  virtual void showZoom(float factor) = 0;
  virtual void showPosition(double x, double y) = 0;
  virtual void clearPosition() = 0;
  virtual void clearStatusFields() = 0;
  virtual void setReverseSideState(bool checked, bool enabled) = 0;
  virtual void updateCommandStates() = 0;
  // Room taken at the top of the client area (the main tool bar).
  virtual int topBarHeight() const = 0;
  // Work on the database's windows and its activity log.
  virtual void closeViewPages() {}
  virtual void refreshView() = 0;
  virtual void redefineFieldAssignments(int32_t /*design*/) {}
  virtual void snapshotBadge() {}
  virtual void logChangeBadge() {}
  virtual void logReviseTemplate(int32_t /*design*/) {}
  // The window is going away: it leaves the host's list.
  virtual void designWindowGone(class DesignWindow* window) = 0;
  // Later dialogs of the canvas plug in here (rectangle parameters, field
  // assignment, rulers); unset members stay unavailable.
  virtual void completeCanvasServices(CanvasServices& /*services*/) {}
};

class DesignWindow : public fw::MdiChild {
 public:
  static constexpr float kMinZoom = 0.0625f;
  static constexpr float kMaxZoom = 16.0f;
  static constexpr int kRulerThickness = 38;

  // A new design of the card type, or, with a path, that template file.
  DesignWindow(fw::MdiFrame* frame, DesignWindowHost& host, int32_t cardType, const zString* templatePath,
               int photoHolders, int addToDatabase);
  // Redesigns design `index` of the open database.
  DesignWindow(fw::MdiFrame* frame, DesignWindowHost& host, Card& databaseDesign, int32_t index,
               int photoHolders, int doubleSided, int backShown);
  ~DesignWindow() override;

  // Null when the template file could not be read: the window is then
  // deleted without being shown.
  DesignCanvas* canvas() const { return canvas_; }
  Card* databaseDesign() const { return databaseDesign_; }
  int32_t designIndex() const { return designIndex_; }
  const Filename& templateFile() const { return templateFile_; }
  bool addsToDatabase() const { return addToDatabase_ != 0; }
  float zoom() const { return zoom_; }
  bool backShown() const { return backShown_ != 0; }
  bool doubleSided() const { return doubleSided_ != 0; }
  zString caption() const;
  QSize maximumTrackSize() const { return maxTrack_; }
  // The window's own menu bar (menu 3011).
  QWidget* menu() const;
  // Layouts run so far (zoom normal at 1 runs none).
  int layoutCount() const { return layoutCount_; }

  void refreshSide();
  void setDoubleSided(int flag);
  void flipSide();
  void zoomIn();
  void zoomOut();
  void zoomNormal();
  void layout();

  // Export Design and Export Design As: 0 saved, 1 not saved.
  int exportDesign();
  int exportDesignAs();
  // The database was closed under a redesign whose user kept the window:
  // the design stays open as a new design that Export Design As saves.
  void detachFromDatabase();

  bool notReady() override;
  int onCommand(int command) override;

  // The two tool bars shared by all design windows (null while none is open).
  static EditToolBar* editToolBar();
  static ToolPalette* toolPalette();
  static int openWindows();

  // The canvas of a window that is being built.
  std::function<void(DesignCanvas&)> onCanvasMade;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void construct();
  bool makeCanvas();
  void updateCaption();
  void changeZoom(float newZoom);
  void setZoomStates();
  void setMenuStates();
  int saveToDatabase();
  int saveNewDatabaseDesign();
  void assignDesignToCurrentBadge(BadgeDescriptor& descriptor, BadgeTable& table, int32_t design);
  void finishDatabaseSave(bool current);
  void activated(bool active);
  void createSharedBars();
  bool isActiveChild() const;

  DesignWindowHost& host_;
  DesignCanvas* canvas_ = nullptr;
  QWidget* topRuler_ = nullptr;
  QWidget* leftRuler_ = nullptr;
  Card* databaseDesign_ = nullptr;
  int32_t designIndex_ = -1;
  zString designName_;
  Filename templateFile_;
  int32_t cardType_ = 0;
  int addToDatabase_ = 0;
  int photoHolders_ = 0;
  float zoom_ = 1.0f;
  zString title_;
  int backShown_ = 0;
  int doubleSided_ = 0;
  QSize maxTrack_;
  bool insideLayout_ = false;
  bool wasActive_ = false;
  int layoutCount_ = 0;
  bool counted_ = false;
};
