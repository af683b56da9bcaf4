// A message box without buttons that adds a percentage bar. Two forms:
// - plain: the caller works and calls setPercent; the box appears only when
//   the work is slow (more than 2 s in and below 80 %);
// - with steps: the box calls the step function at idle time inside its own
//   modal loop, one call per pass, until it answers 0, the total is reached
//   or Cancel is pressed; the constructor returns when the box has ended.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QWidget>

#include "foundation/MessageDialog.h"
#include "platform/framework/Idle.h"

// Red for the done part, yellow for the rest.
class PercentBar : public QWidget {
 public:
  explicit PercentBar(QWidget* parent) : QWidget(parent) {}
  // a mod 100, except that a non-zero multiple of 100 is 100.
  void setPercent(int a);
  int percent() const { return value_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int value_ = 0;
};

class ProgressBox;
// The plain form over the main window with string `textId` as its text.
std::unique_ptr<ProgressBox> openProgressBox(int textId);

class ProgressBox : public MessageDialog {
 public:
  using StepFunction = std::function<int(QWidget* owner)>;

  // The plain form.
  ProgressBox(QWidget* owner, const char* first, const char* second);
  // The step form (runs until it ends).
  ProgressBox(QWidget* owner, StepFunction step, int32_t total, const char* first, const char* second);
  ~ProgressBox() override;

  void setPercent(int percent);
  bool shown() const { return shown_; }
  int32_t stepsDone() const { return done_; }
  int percent() const { return bar_ ? bar_->percent() : 0; }

  void onButton(int id) override;

 private:
  void buildBar(bool withCancel);
  void showIfSlow();
  void onIdle();

  QWidget* owner_;
  StepFunction step_;
  int32_t total_ = 0;
  int32_t done_ = 0;
  bool shown_ = false;
  uint32_t startTick_ = 0;
  PercentBar* bar_ = nullptr;
  fw::IdleId idle_ = 0;
};
