// Dialog 3172: which photo holder a captured picture is saved in. Only the
// holders that the current design shows are offered; with none, or with the
// main photo alone, the dialog is accepted without being shown.
#pragma once

#include "database/PhotoName.h"
#include "database/BadgeDescriptor.h"
#include "platform/framework/Dialog.h"

#include <functional>
#include <optional>

class PhotoHolderDialog : public fw::Dialog {
 public:
  // `keyUsed` tells whether a photo rectangle of the current design shows
  // a holder key; null when there is no current design.
  PhotoHolderDialog(QWidget* parent, const PhotoNamesList& holders,
                    const std::function<bool(int32_t key)>& keyUsed);
  // The holders of the descriptor that its current design shows.
  PhotoHolderDialog(QWidget* parent, const BadgeDescriptor& descriptor);

  bool accepted() const { return accepted_; }
  // -1 when the list is empty.
  int32_t selectedKey() const;
  std::optional<zString> selectedSource() const;

  void onButton(int id) override;

 private:
  std::optional<zString> selectedName() const;

  const PhotoNamesList& holders_;
  bool accepted_ = false;
};
