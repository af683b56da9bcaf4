/*
 * Connects the controls of the dialog to a MagneticConfig, which holds the settings and decides
 * what each track allows. An edit, a printer choice or an assign button changes config_ first, and
 * showTracks then writes the state of each track back to the controls. The showing_ flag breaks
 * the loop this would start, since writing a text raises the same signal as typing it. OK closes
 * the dialog only when config_.accept names no track.
 */
#include "windows/print/MagneticConfigDialog.h"

#include "foundation/MessageDialog.h"
#include "foundation/TextFill.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Resources.h"
#include "platform/help/HelpLink.h"
#include "resources/Ids.h"

#include <QComboBox>
#include <QLabel>

#include <string>

namespace {
// Each track's controls follow those of the track before it.
using namespace ids::ctl::MagneticConfiguration;
}  // namespace

MagneticConfigDialog::MagneticConfigDialog(QWidget* parent, const MagneticData& settings,
                                           MagneticConfig::AssignFields assignFields)
    : fw::Dialog(parent, ids::dlg::kMagneticConfiguration), config_(settings), assignFields_(std::move(assignFields)) {
  auto* combo = controlAs<QComboBox>(kPrinterType);
  for (const zString& name : config_.printerNames()) combo->addItem(fw::toQt(name));
  combo->setCurrentIndex(config_.selectedPrinter());
  // Connected after the list is filled and its selection set, so the filling does not count as a
  // choice. An index of -1 means that nothing is selected.
  connect(combo, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (showing_ || index < 0) return;
    config_.choosePrinter(index);
    showTracks();
  });
  for (int t = 0; t < MagneticData::kTracks; ++t) {
    auto* fill = controlAs<fw::FormattedEdit>(kFillTrack1 + t);
    auto* total = controlAs<fw::FormattedEdit>(kTotalTrack1 + t);
    connect(fill, &QLineEdit::textChanged, this, [this, t, fill] {
      if (showing_) return;
      config_.setFillText(t, fill->entry());
      showTracks();
    });
    connect(total, &QLineEdit::textChanged, this, [this, t, total] {
      // An empty total is a number being typed over; the config keeps the previous total until a
      // digit arrives.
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
    auto* fill = controlAs<fw::FormattedEdit>(kFillTrack1 + t);
    auto* total = controlAs<fw::FormattedEdit>(kTotalTrack1 + t);
    control(kAssignTrack1 + t)->setEnabled(c.assignEnabled);
    fill->setEnabled(c.fillEnabled);
    fill->setPicture(c.fillEnabled ? c.fillMask : zString());
    // Written only when it differs, so the field being typed in is not reset by its own change.
    if (fill->entry() != c.fillText) fill->setEntry(c.fillText);
    // The picture is a 9 with a repeat count: three digits give 9(3).
    total->setPicture("9(" + std::to_string(c.totalDigits) + ")");
    total->setEnabled(c.totalEnabled);
    if (total->entry() != c.totalText) total->setEntry(c.totalText);
    controlAs<QLabel>(kStateTrack1 + t)->setText(fw::toQt(c.stateText));
  }
  showing_ = false;
}

void MagneticConfigDialog::onButton(int id) {
  if (id >= kAssignTrack1 && id < kAssignTrack1 + MagneticData::kTracks) {
    if (assignFields_) config_.assignFields(id - kAssignTrack1, assignFields_);
    showTracks();
    return;
  }
  if (id == 9) {
    HelpLink{ids::help::kMagneticSettings};
    return;
  }
  if (id == 1) {
    if (!checkControls()) return;
    // The track returned is the one that is too long. The message quotes its maximum, and the
    // dialog stays open with the focus on its total.
    if (const auto track = config_.accept()) {
      const uint32_t maximum = config_.settings().tracks[static_cast<std::size_t>(*track)].maximumLength;
      showMessage(ids::str::kErrorHeader, fillText(fw::loadString(ids::str::kTrackLengthExceeded), {std::to_string(maximum)}),
                  0, MessageStyle::kQuestionOk);
      control(kTotalTrack1 + *track)->setFocus();
      return;
    }
    endDialog(1);
    return;
  }
  fw::Dialog::onButton(id);
}
