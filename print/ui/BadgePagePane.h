// The badge pane of the database view. On the screen it shows the current
// record's badge at the view's zoom; in a print run it lays out whole pages
// of badges on the printer display (cells, crop marks, header and footer,
// magnetic-stripe data) through the page geometry, and afterwards clears the
// Changed flags of the printed records. Each time the view shows a record it
// also warns about date and time fields whose moment has passed.
//
// The pane knows its view only as a parent widget: what it asks of the view
// (a refresh after printing, the record status in the status bar) comes in
// as functions.
#pragma once

#include "design/LoadedBadge.h"
#include "print/PageGeometry.h"

#include <QWidget>

#include <functional>
#include <memory>

class Card;
class dbData;
class dbBadgeRecord;
class PhotoReadAhead;
class WindowDisplay;
class ZoomDisplay;
class zDisplay;

class BadgePagePane : public QWidget {
 public:
  // Rebuilds the view (which makes a new pane) after a print run.
  using RefreshView = std::function<void()>;
  // Shows the current record's status in the status bar.
  using ShowStatus = std::function<void()>;

  // A child of `view` showing the current design of `database`; `zoom` is
  // the view's zoom in per mille.
  BadgePagePane(QWidget* view, dbData& database, int32_t zoom = 1000, RefreshView refreshView = {});
  ~BadgePagePane() override;
  BadgePagePane(const BadgePagePane&) = delete;
  BadgePagePane& operator=(const BadgePagePane&) = delete;

  void setRefreshView(RefreshView refresh) { refreshView_ = std::move(refresh); }
  void setShowStatus(ShowStatus show) { showStatus_ = std::move(show); }

  // The device size the view needs: the design's size at the pane's zoom.
  QSize windowSize() const;
  // The design's size in 1/100 inch (0 x 0 without a design).
  StreamSize designSize() const;
  int32_t zoom() const;
  // A new zoom (per mille): the window display is made anew at the new size.
  void setZoom(int32_t perMille);

  // Palettes: nothing to realise on these screens (answers 0).
  int realizePalette(int background);
  // The side shown: 0 front, 1 back.
  void setReverseSide(int32_t back);
  int32_t reverseSide() const { return displayedSide_; }
  // Loads the current record into the design, shows the record status and
  // repaints the whole pane.
  void reloadBadge();
  void showRecordStatus();
  // One warning per alarmed date, time or timestamp field of the current
  // record whose moment has passed.
  void warnExpiredDates();

  // Draws the badge on the window display (mode 2); answers 1.
  int paintBadge();

  // One page of the print run on display `printer` (the printer display,
  // or another display for a preview); `band` the part being printed (all
  // zero: the whole page). Answers 0.
  int printPage(zDisplay& printer, const DisplayRect& band = {});
  // After each printed page: 1 when another page follows.
  int morePages();
  // The print job's end: `clear` when the run was not cancelled.
  void afterPrinting(bool clear);
  void clearChangedFlags();

  // The design of number n; -2 stands for the design number to draw.
  Card* designAt(int32_t n) const;
  int32_t currentDesignNumber() const;

  PageLayout& pageLayout() { return layout_; }
  const PageLayout& pageLayout() const { return layout_; }
  PrintState& printState() { return state_; }
  const PrintState& printState() const { return state_; }

  // The pane's window display (what paint draws on) and the display the
  // pane draws with now (the printer display during a printed badge).
  WindowDisplay& windowDisplay() const { return *window_; }
  zDisplay& currentDisplay() const { return *current_; }
  dbData& database() const { return database_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void makeWindowDisplay(int32_t zoom);
  void drawHeaderFooter(zDisplay& printer, bool header);
  void drawCropMarks(zDisplay& printer, int32_t row, int32_t column);
  // Fetches the record at the position counter, skipping deleted rows.
  bool fetchNextRecord();
  // Encodes and draws the badge of one cell; false when the page is done
  // (a magnetic failure).
  bool printCell(zDisplay& printer);
  // Starts reading the photos of the badges the page is about to print.
  void readAheadPhotos(PhotoReadAhead& readAhead, const DisplayRect& band);

  dbData& database_;
  std::unique_ptr<dbBadgeRecord> record_;
  // The current record's data as the screen shows it: until the first
  // load, the record's texts only.
  LoadedBadge shown_;
  std::unique_ptr<WindowDisplay> window_;
  std::unique_ptr<ZoomDisplay> zoom_;
  zDisplay* current_ = nullptr;
  PageLayout layout_;
  PrintState state_;
  int32_t designToDraw_ = 0;
  int32_t designToRestore_ = 0;
  int32_t displayedSide_ = 0;
  RefreshView refreshView_;
  ShowStatus showStatus_;
};
