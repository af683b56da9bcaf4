/*
 * Shows a MagneticConfig in dialog controls and passes the user's entries back to it. A change
 * takes one round: a signal handler or button calls config_, then showTracks copies the resulting
 * states to the window. Writing an edit can raise the same signal as typing in it, so showing_ is
 * set meanwhile and the handlers return early.
 */
#include "print/MagneticConfigDialog.h"

#include "platform/framework/QtText.h"
#include "platform/help/HelpLink.h"

#include <QComboBox>
#include <QLabel>

namespace {
// Controls that exist once per track have the base id plus the track index: the fill edit of track
// 2 is 162.
enum : int {
  kAssignButton = 150,
  kFillEdit = 160,
  kStateText = 170,
  kTotalEdit = 180,
  kPrinterCombo = 190,
  kHelpTopic = 10110,
};
}  // namespace

MagneticConfigDialog::MagneticConfigDialog(QWidget* parent, const MagneticData& settings,
                                           MagneticConfig::AssignFields assignFields)
    : fw::Dialog(parent, 3046), config_(settings), assignFields_(std::move(assignFields)) {
  auto* combo = controlAs<QComboBox>(kPrinterCombo);
  for (const zString& name : config_.printerNames()) combo->addItem(fw::toQt(name));
  // Selected before the signal is connected; otherwise choosePrinter would replace the given
  // settings with the plain profile of that name.
  combo->setCurrentIndex(config_.selectedPrinter());
  connect(combo, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (showing_ || index < 0) return;
    config_.choosePrinter(index);
    showTracks();
  });
  for (int t = 0; t < MagneticData::kTracks; ++t) {
    auto* fill = controlAs<fw::FormattedEdit>(kFillEdit + t);
    auto* total = controlAs<fw::FormattedEdit>(kTotalEdit + t);
    connect(fill, &QLineEdit::textChanged, this, [this, t, fill] {
      if (showing_) return;
      config_.setFillText(t, fill->entry());
      showTracks();
    });
    connect(total, &QLineEdit::textChanged, this, [this, t, total] {
      // An empty entry is ignored so that the user can clear the edit and type anew. setTotalText
      // would read it as 0 and put the maximum back at once.
      if (showing_ || total->entry().empty()) return;
      config_.setTotalText(t, total->entry());
      showTracks();
    });
  }
  showTracks();
}

void MagneticConfigDialog::showTracks() {
  showing_ = true;
  for (int t = 0; t < MagneticData::kTracks; ++t) {
    const MagneticConfig::TrackControls& c = config_.track(t);
    auto* fill = controlAs<fw::FormattedEdit>(kFillEdit + t);
    auto* total = controlAs<fw::FormattedEdit>(kTotalEdit + t);
    control(kAssignButton + t)->setEnabled(c.assignEnabled);
    fill->setEnabled(c.fillEnabled);
    fill->setPicture(c.fillEnabled ? c.fillMask : zString());
    // Written only when different, so that the edit being typed in is not reset under the user.
    if (fill->entry() != c.fillText) fill->setEntry(c.fillText);
    total->setPicture("9(" + std::to_string(c.totalDigits) + ")");
    total->setEnabled(c.totalEnabled);
    if (total->entry() != c.totalText) total->setEntry(c.totalText);
    controlAs<QLabel>(kStateText + t)->setText(fw::toQt(c.stateText));
  }
  showing_ = false;
}

void MagneticConfigDialog::onButton(int id) {
  if (id >= kAssignButton && id < kAssignButton + MagneticData::kTracks) {
    // Calling an empty std::function would throw, hence the test.
    if (assignFields_) config_.assignFields(id - kAssignButton, assignFields_);
    showTracks();
    return;
  }
  if (id == 9) {
    HelpLink{kHelpTopic};
    return;
  }
  if (id == 1) {
    if (!checkControls()) return;
    // On a refusal the dialog stays open, with the focus on the total length of the track at
    // fault.
    if (const auto track = config_.accept()) {
      control(kTotalEdit + *track)->setFocus();
      return;
    }
    endDialog(1);
    return;
  }
  fw::Dialog::onButton(id);
}
