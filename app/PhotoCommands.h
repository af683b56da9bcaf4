// The photo commands of the main frame: Acquire (171, from a scanner),
// Bitmap File (172). A capture gives the current badge record a photo file:
// its name (the record's, or a new unique one), the photo holder the user
// picks, the photo area of the design, the capture window, and afterwards
// the record's photo name, the activity log and the view.
#pragma once

#include "foundation/Filename.h"

#include <QSize>

#include <cstdint>

class MainFrame;
class dbData;

// The capture under way.
struct PhotoCapture {
  Filename target;           // the photo file the capture window writes
  bool newNameMade = false;  // the record's photo name is to be updated
};

// The target of a capture of the current record; false, after telling the
// user, when there is none (a stored name that reaches outside the photo
// folder, or a table that cannot be counted).
bool preparePhotoName(dbData& database, PhotoCapture& capture);
// After a saved capture, when a name was made or completed: the record's
// photo name in capitals, marked changed, written to the table.
void storePhotoName(dbData& database, const PhotoCapture& capture);
// The photo area (1/100 inch) of holder `key` in the current design, less a
// drawn border; 300 x 375 without a photo rectangle.
QSize photoArea(const dbData& database, int32_t key);

void installPhotoCommands(MainFrame& frame);
