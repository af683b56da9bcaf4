// The common dialogs: file, folder, colour and font. Qt's own (not the
// desktop's native ones), so that every one can be driven; while a scripted
// responder exists it answers them instead.
#pragma once

#include <cstdint>

#include "platform/framework/zString.h"

class QWidget;

namespace fw {

// `filter` as "Badge Database (*.idc);;All Files (*)". True with `path` set
// when the user chose a file, false for Cancel.
bool getOpenFileName(QWidget* parent, const zString& title, const zString& filter, const zString& folder,
                     zString& path);
bool getSaveFileName(QWidget* parent, const zString& title, const zString& filter, const zString& folder,
                     zString& path);
bool browseForFolder(QWidget* parent, const zString& title, zString& folder);
// Colours as 0xRRGGBB. The responder's answer is the text "#rrggbb".
bool chooseColour(QWidget* parent, uint32_t& rgb);
// The responder's answer is the face name; the size stays.
bool chooseFont(QWidget* parent, zString& face, int& pointTenths, bool& bold, bool& italic);

}  // namespace fw
