// Stand-in for the badge page pane until the pane lands (print/ui).
#pragma once

#include <QSize>
#include <QWidget>

#include "design/Card.h"

// The database argument is unnamed and not kept, and Qt deletes the pane together with its parent
// view.
class dbData;

class BadgePagePane : public QWidget {
 public:
  BadgePagePane(QWidget* view, dbData&) : QWidget(view) {}
  QSize windowSize() const { return {200, 120}; }
  StreamSize designSize() const { return {350, 220}; }
  void setZoom(int32_t) {}
  void setReverseSide(int32_t side) { side_ = side; }
  // Only counts the call, so reloads_ tells how many reloads were asked for.
  void reloadBadge() { ++reloads_; }
  void showRecordStatus() {}
  void warnExpiredDates() {}
  int realizePalette(int) { return 0; }
  int reloads_ = 0;
  int side_ = 0;
};
