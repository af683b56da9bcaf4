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
// The program asks itself before it replaces a file; `askToReplace` has the
// save dialog ask instead.
bool getSaveFileName(QWidget* parent, const zString& title, const zString& filter, const zString& folder,
                     zString& path, bool askToReplace = false);
bool browseForFolder(QWidget* parent, const zString& title, zString& folder);
// Places a dialog about to open over the middle of its parent's window (Qt
// would centre it on the size it had before its layout settled).
void centreOverParent(QWidget& dialog);
// Colours as 0xRRGGBB. The responder's answer is the text "#rrggbb".
bool chooseColour(QWidget* parent, uint32_t& rgb);
// The responder's answer is the face name; the size stays.
bool chooseFont(QWidget* parent, zString& face, int& pointTenths, bool& bold, bool& italic);

}  // namespace fw
