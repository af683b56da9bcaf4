// The status bar: a free text field (id 0) that also shows the help text of
// the highlighted menu item (the string whose id is the command id) and the
// status tips of the window's buttons, fields by id as wide as a template
// text, and a clock in the regional time format.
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
  // Shows a help text in field 0 (empty restores the free text).
  void showHelpText(const zString& text);
  zString clockText() const;

 protected:
  // Status tips reach the window; Qt would show them as a message that hides
  // every field, so they go to field 0 instead.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* label(int id) const;
  void tick();

  std::map<int, QLabel*> fields_;
  zString freeText_;
  QHBoxLayout* row_ = nullptr;
  QLabel* clock_ = nullptr;
  QTimer* clockTimer_ = nullptr;
};

}  // namespace fw
