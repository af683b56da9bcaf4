// The status bar: a free text field (id 0) that also shows the help text of
// the highlighted menu item (the string whose id is the command id), fields
// by id as wide as a template text, and a clock.
#pragma once

#include <map>

#include <QStatusBar>

#include "platform/framework/zString.h"

class QHBoxLayout;
class QLabel;
class QTimer;

namespace fw {

class StatusBar : public QStatusBar {
 public:
  StatusBar(QWidget* parent, bool withClock);

  // Fields are added from the left after field 0, each as wide as
  // `templateText` in the bar's font plus 8 pixels.
  void addField(int id, const zString& templateText);
  void setField(int id, const zString& text);
  zString field(int id) const;
  int fieldWidth(int id) const;
  // The help text of a command in field 0 (0 restores the free text).
  void showCommandHelp(int commandId);
  zString clockText() const;
  // The clock's time format; Qt's short format of the system locale until set.
  void setTimeFormat(const QString& format);

 private:
  QLabel* label(int id) const;
  void tick();

  std::map<int, QLabel*> fields_;
  zString freeText_;
  QHBoxLayout* row_ = nullptr;
  QLabel* clock_ = nullptr;
  QTimer* clockTimer_ = nullptr;
  QString timeFormat_;
};

}  // namespace fw
