// The window of the open badge database: the current record's badge drawn
// by the page pane, menu 3010 with the record commands (the main window
// runs them), the record counter and the badge size in the status bar.
// It is made after the first record was fetched; a refresh rebuilds its
// pane when the design to show or its size changed.
#pragma once

#include <functional>
#include <memory>

#include "platform/framework/MdiFrame.h"

class BadgePagePane;
class dbData;
class dbView;

// What the view needs of the main window. The view lives in a room below
// the program, so the program implements this for it.
class dbViewHost {
 public:
  virtual ~dbViewHost() = default;
  virtual fw::MdiFrame& frame() = 0;
  virtual bool barsBuilt() const = 0;
  // The frame points to the view and counts it among its badge windows.
  virtual void adoptView(dbView& view) = 0;
  // The frame forgets the view (it is going).
  virtual void forgetView(dbView& view) = 0;
  virtual void changeBadgeWindows(int delta) = 0;
  virtual void updateCommandStates(QWidget* menu) = 0;
  virtual void setReverseSideState(bool checked, bool enabled) = 0;
  virtual void showRecordCounter() = 0;
  virtual void clearRecordField() = 0;
  // The design's size in 1/100 inch.
  virtual void showSize(int width, int height) = 0;
  virtual void clearPosition() = 0;
  virtual void clearStatusText() = 0;
  virtual void logCloseDatabase() = 0;
  // Run once the view is gone: the selection criteria of the run are
  // forgotten, open design windows leave their assignment mode.
  virtual void afterViewClosed() {}
};

class dbView : public fw::MdiChild {
 public:
  static constexpr int kMenuId = 3010;

  dbView(dbViewHost& host, dbData& database);
  ~dbView() override;

  // After a change of the current badge.
  void refresh();
  // Builds the pane anew (after a change of the design) and fits the
  // window to it.
  void layoutPages();
  void closePages();
  void setCaption();
  void showSize();
  void setDoubleSided(bool on);
  void toggleReverseSide();
  // Runs the print dialog and starts the run; 1 when printing was started.
  int print();

  bool notReady() override;

  const zString& name() const { return name_; }
  bool reverseSide() const { return reverseSide_; }
  bool doubleSided() const { return doubleSided_; }
  BadgePagePane* pane() const { return pane_.get(); }
  dbData& database() const { return database_; }

  // The print dialog and the start of a run, installed by the program.
  std::function<int(dbView& view)> printRun;

  // A running print job holds the pane: while a hold lives the view keeps
  // its pane (a refresh draws it anew instead of replacing it) and refuses
  // to close; a pane held when the view goes is deleted with the last hold.
  class PrintJobHold;
  std::shared_ptr<PrintJobHold> holdForPrintJob();
  bool printJobRunning() const;

 protected:
  void focusInEvent(QFocusEvent* event) override;

 private:
  struct JobState;
  void showReverseSideState();
  // The pane at the top-left, the window sized to it (unless minimized),
  // the side shown.
  void fitToPane();

  dbViewHost& host_;
  dbData& database_;
  std::unique_ptr<BadgePagePane> pane_;
  zString name_;
  bool reverseSide_ = false;
  bool doubleSided_ = false;
  std::shared_ptr<JobState> job_;
};

class dbView::PrintJobHold {
 public:
  explicit PrintJobHold(std::shared_ptr<JobState> state);
  ~PrintJobHold();
  PrintJobHold(const PrintJobHold&) = delete;
  PrintJobHold& operator=(const PrintJobHold&) = delete;

 private:
  std::shared_ptr<JobState> state_;
};
