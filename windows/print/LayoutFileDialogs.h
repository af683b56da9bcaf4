// The user's side of page layout files: choosing the file to load or save,
// and the messages that say why a layout was not loaded or not saved.
#pragma once

#include "print/LayoutFile.h"

#include <optional>
#include <string>

class QWidget;

namespace layoutdialogs {

// The folder both layout file dialogs start in, the last one chosen in
// either during the run.
zString& rememberedFolder();

// Tells the user why a layout was not loaded; nothing for kLoaded or
// kNoFile.
void tellWhyNotLoaded(layoutfile::Read result);

// With a path: loads it, telling the user why when it cannot. Without one
// the user chooses the file first (kNoFile on Cancel).
layoutfile::Read load(QWidget* parent, const std::optional<std::string>& path, PrintLayout& layout,
                      int32_t printerOrientation);
// With a path: writes it without a question. Without one the user chooses
// the file; an existing one is replaced only for a supervisor who agrees.
// True when the layout was written.
bool save(QWidget* parent, const std::optional<std::string>& path, const PrintLayout& layout, bool supervisor);

}  // namespace layoutdialogs
