// The drawing pane of a design window: it owns the working copy of the
// design, draws it, and lets the user insert, select, move, resize, divide,
// stack, cut, copy and paste rectangles with the mouse, the keys and the
// design tool bars.
#pragma once

#include "design/Card.h"
#include "design/LoadedBadge.h"
#include "windows/editor/CanvasServices.h"
#include "foundation/ZoomDisplay.h"
#include "platform/framework/display/Display.h"

#include <QAbstractScrollArea>
#include <QCursor>

#include <memory>
#include <vector>

class QMenu;
struct BadgeView;

// Items of the right-button menu on a rectangle.
enum CanvasPopupItem : int { kPopupParameters = 200, kPopupFieldAssignments = 201 };

class DesignCanvas : public QAbstractScrollArea {
 public:
  // From a database design (the canvas edits a deep copy).
  DesignCanvas(QWidget* parent, const Card& design, int photoHolders, CanvasServices services = {});
  // A new design of a card type.
  DesignCanvas(QWidget* parent, int32_t cardType, int photoHolders, CanvasServices services = {});
  // A template file; loaded() answers false when it cannot be read.
  DesignCanvas(QWidget* parent, const zString& templatePath, int photoHolders, CanvasServices services = {});
  ~DesignCanvas() override;

  bool loaded() const { return loaded_; }
  Card& card() { return *card_; }
  const Card& card() const { return *card_; }
  CanvasServices& services() { return services_; }

  // Writes the card as a template file; the modified flag is cleared only
  // when the file was written.
  bool saveDesignFile(const zString& path);

  // Rulers and snapping (through the services' snap control).
  void createSnapControl(QWidget* topRuler, QWidget* leftRuler, int thickness = 38);
  SnapControl* snapControl() const { return snap_.get(); }
  void toggleSnap();
  void setSnap();
  bool hasSnapSteps() const;
  bool snapOn() const;

  // Zoom: the factors are the window's (1.0 = 100 %). Painting waits until
  // applyScroll puts the new scroll positions in place.
  void changeZoom(float oldFactor, float newFactor);
  void applyScroll();
  int32_t zoomPerMille() const;

  // The card's size in device pixels at the zoom.
  DisplaySize cardExtent() const;
  QSize sizeHint() const override;
  zString cardTypeName() const;
  int realizePalette(int background);

  void resetSelection();
  void attachToolBarHandlers();
  void detachToolBarHandlers();
  void updateToolBar();

  // Serves a canvas command; false for ids it does not know.
  bool command(int id);
  void toggleAssignmentMode();
  void toggleActualDisplay();

  // The operations behind the commands.
  void copySelection();
  void cutSelection();
  void paste();
  void editParameters();
  void editFieldAssignment();
  void bringToTop();
  void sendToBack();
  void selectNext(bool forward);
  void nudge(int32_t dx, int32_t dy);

  // State, for the window and for tests.
  const std::vector<DataRectangle*>& selection() const { return selection_; }
  DataRectangle* currentRectangle() const { return current_; }
  const std::vector<cRect>& trackedRectangles() const { return tracked_; }
  int hitCode() const { return hitCode_; }
  bool assignmentMode() const { return assignmentMode_; }
  bool actualDisplay() const { return actualDisplay_; }
  bool dragging() const { return dragging_; }
  // The whole card as shown (design, outlines and handles).
  const WindowDisplay& display() const { return *display_; }
  DataRectangle* shownBackground() const;

  // The rectangle clipboard file: "____RECT.TMP" in the user's private
  // temporary folder; empty when there is none.
  static zString clipboardPath();

  // Repaints the device area of a design rectangle (its frame included), or
  // the whole card.
  void repaintArea(const cRect& area);
  void repaintAll();

  // The right-button menu; tests put a chooser in place of the real menu
  // (answers the chosen item, 0 for none).
  std::function<int(QMenu& menu, const QPoint& globalPos)> runPopup;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  DesignCanvas(QWidget* parent, std::unique_ptr<Card> card, int photoHolders, CanvasServices services);

  bool active() const;
  // Mouse point of an event in design units.
  StreamPoint designPoint(const QPoint& viewportPoint, bool forPress);
  DisplayRect deviceRect(const cRect& r) const;
  void buttonDown(const QPoint& viewportPoint, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
  void insertRectangle(int32_t kind, StreamPoint p);
  void dragTo(StreamPoint p);
  void buttonUp();
  void spanBand(StreamPoint p);
  void selectBand();
  DisplayRect bandFrame() const;
  void openPopup(const QPoint& viewportPoint);
  void editBackgroundParameters();
  void afterParameters();

  // Selection and outlines.
  void clearSelection();
  void selectOnly(DataRectangle* rect);
  void trackSelection();
  void setTracked(std::vector<cRect> tracked);
  void drawMarks();
  // Whether every mark shown lies in one of these device areas, so that
  // drawing them takes the marks away.
  bool marksWithin(const std::vector<DisplayRect>& areas) const;
  void drawOutline(const cRect& r, bool several);
  void drawDividerLine();
  void showCursorFor(int code);
  void showPosition(int32_t x, int32_t y);

  // Drawing into the card image; the viewport shows the part in view.
  void resizeDisplay();
  void drawCard();
  void drawCardArea(const DisplayRect& area);
  void showArea(const DisplayRect& area);
  // The device area a repaint of a design rectangle draws (its frame
  // included).
  DisplayRect repaintedArea(const cRect& r) const;
  int32_t drawMode() const;
  // How the card is drawn now: the side shown, the mode, and in the actual
  // display the record's data.
  BadgeView badgeView();
  // Loads the current record's data for the actual display and shows what
  // went wrong.
  void loadRecordData();

  bool writeClipboard();

  bool loaded_ = false;
  std::unique_ptr<Card> card_;
  LoadedBadge recordData_;
  int photoHolders_ = 0;
  CanvasServices services_;
  std::unique_ptr<WindowDisplay> display_;
  // Bitmaps of the sizes of areas drawn last.
  std::vector<std::unique_ptr<MemoryDisplay>> areaBitmaps_;
  // Keeps the display's zoom entry: its factor is the canvas's zoom.
  std::unique_ptr<ZoomDisplay> zoom_;
  std::unique_ptr<SnapControl> snap_;
  QCursor normalCursor_;

  std::vector<DataRectangle*> selection_;  // not owned
  DataRectangle* current_ = nullptr;
  int hitCode_ = kHitOutside;
  std::vector<cRect> tracked_;
  bool marksShown_ = false;
  DisplayRect dividerLine_{};
  StreamPoint dividerStart_{}, dividerEnd_{}, dividerShift_{};

  bool buttonDown_ = false;
  bool dragging_ = false;
  bool draggingDivider_ = false;
  bool banding_ = false;
  cRect band_;
  StreamPoint pressPoint_{};
  DisplayRect confinement_{};
  bool popupOpen_ = false;

  bool assignmentMode_ = false;
  bool actualDisplay_ = false;
  bool zoomChanging_ = false;
  int pendingScrollX_ = 0, pendingScrollY_ = 0;
};
