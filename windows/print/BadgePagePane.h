// The badge pane of the database view: the current record's badge on the
// screen, at the view's zoom and on the side the view shows. Printed pages
// are the page renderer's (print/PageRenderer.h).
//
// The pane knows its view only as a parent widget: the record status it
// shows in the status bar comes in as a function.
#pragma once

#include "design/Card.h"
#include "design/LoadedBadge.h"

#include <QWidget>

#include <functional>
#include <memory>

class BadgeDescriptor;
class BadgeTable;
class MergeTexts;
class dbBadgeRecord;
class MemoryDisplay;
class WindowDisplay;
class ZoomDisplay;

class BadgePagePane : public QWidget {
 public:
  // Shows the current record's status in the status bar.
  using ShowStatus = std::function<void()>;

  // A child of `view` showing the current record of `table` in the current
  // design of `descriptor`, which it turns to the side shown and loads the
  // record into; `zoom` is the view's zoom in per mille.
  BadgePagePane(QWidget* view, BadgeDescriptor& descriptor, const BadgeTable& table, const MergeTexts& merge,
                int32_t zoom = 1000);
  ~BadgePagePane() override;
  BadgePagePane(const BadgePagePane&) = delete;
  BadgePagePane& operator=(const BadgePagePane&) = delete;

  void setShowStatus(ShowStatus show) { showStatus_ = std::move(show); }

  // The device size the view needs: the design's size at the pane's zoom.
  QSize windowSize() const;
  // The design's size in 1/100 inch (0 x 0 without a design).
  StreamSize designSize() const;
  int32_t zoom() const;
  // Whether the pane was laid out for the design it would show now: the
  // same design number at the same size.
  bool laidOutForCurrentDesign() const;
  // A new zoom (per mille): the window display is made anew at the new size.
  void setZoom(int32_t perMille);

  // Palettes: nothing to realise on these screens (answers 0).
  int realizePalette(int background);
  // The side shown: 0 front, 1 back.
  void setReverseSide(int32_t back);
  int32_t reverseSide() const { return displayedSide_; }
  // Loads the current record into the design, shows the record status and
  // repaints the whole pane; until the record is loaded, a paint shows the
  // badge drawn last.
  void reloadBadge();
  void showRecordStatus();

  // Draws the badge on the window display (mode 2); answers 1.
  int paintBadge();

  // The design of number n; -2 stands for the design number to draw.
  Card* designAt(int32_t n) const;
  int32_t currentDesignNumber() const;

  // The pane's window display (what paint draws on).
  WindowDisplay& windowDisplay() const { return *window_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void makeWindowDisplay(int32_t zoom);

  BadgeDescriptor& descriptor_;
  std::unique_ptr<dbBadgeRecord> record_;
  // The current record's data as the screen shows it: its own copy, so a
  // print run moving the cursor leaves it as it was.
  LoadedBadge shown_;
  std::unique_ptr<WindowDisplay> window_;
  // The bitmap the badge is drawn on at 100 % before it is copied to the
  // window display.
  std::unique_ptr<MemoryDisplay> badge_;
  std::unique_ptr<ZoomDisplay> zoom_;
  int32_t designToDraw_ = 0;
  // The design's size the window display was made for.
  StreamSize laidOutSize_{};
  int32_t displayedSide_ = 0;
  bool loading_ = false;
  ShowStatus showStatus_;
};
