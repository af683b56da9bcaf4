/*
 * Fills the dialog from the constructor's values and copies the list's selection to position_ when
 * the controls are stored. The list starts at its first entry, whatever the current type is.
 */
#include "photo/CompressionDialog.h"

#include "platform/framework/Application.h"
#include "platform/framework/QtText.h"
#include "platform/framework/Resources.h"

#include <QComboBox>

#include <string>

namespace {

constexpr int kTypeNames = 25163;  // + type
constexpr int kChangeCompressionHelp = 10081;
// The order here is the order of positions that chosenPosition reports. The numbers skip 25166, so
// a position cannot be added to kTypeNames.
constexpr int kMethodNames[] = {25163, 25164, 25165, 25167};

}  // namespace

CompressionDialog::CompressionDialog(unsigned long fileCount, int currentType)
    : fw::Dialog(nullptr, kTemplate), fileCount_(fileCount), currentType_(currentType) {}

void CompressionDialog::showControls() {
  fw::Dialog::showControls();
  fw::setControlText(this, kFileCount, std::to_string(fileCount_));
  fw::setControlText(this, kCurrentName, fw::loadString(kTypeNames + currentType_));
  if (auto* methods = controlAs<QComboBox>(kNewMethod)) {
    methods->clear();
    for (int id : kMethodNames) methods->addItem(fw::toQt(fw::loadString(id)));
    methods->setCurrentIndex(0);
  }
}

void CompressionDialog::storeControls() {
  fw::Dialog::storeControls();
  // Without the list control position_ keeps its earlier value.
  if (auto* methods = controlAs<QComboBox>(kNewMethod)) position_ = methods->currentIndex();
}

void CompressionDialog::onButton(int id) {
  if (id == kHelpButton) {
    fw::showHelp(kChangeCompressionHelp);  // the dialog stays open
    return;
  }
  fw::Dialog::onButton(id);
}
