// Magnetic Encoding Configuration: the magnetic-stripe settings of the open
// badge database, on a working copy that the caller takes back when the
// dialog is accepted.
#pragma once

#include "platform/framework/Dialog.h"
#include "print/MagneticConfig.h"

class MagneticConfigDialog : public fw::Dialog {
 public:
  MagneticConfigDialog(QWidget* parent, const MagneticData& settings,
                       MagneticConfig::AssignFields assignFields);

  const MagneticData& settings() const { return config_.settings(); }
  void onButton(int id) override;

 private:
  void showTracks();

  MagneticConfig config_;
  MagneticConfig::AssignFields assignFields_;
  bool showing_ = false;
};
