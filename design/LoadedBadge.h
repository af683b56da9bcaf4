// What loading one record into a design gives for one side of the card: a
// value that holds everything drawing needs of the record, so that a badge
// drawn again later shows the same record whatever the database's cursor
// did meanwhile. Texts expanded for the record, bar codes translated for
// its data, picture files read (a multi-bitmap's as the record chose it),
// the record's photos read and given their effects. The design stays as it
// is; drawing reads this object beside it.
#pragma once

#include "design/Barcode.h"
#include "foundation/MessageDialog.h"
#include "photo/DibImage.h"
#include "photo/PhotoCodec.h"
#include "platform/framework/display/Display.h"
#include "platform/framework/zString.h"

#include <memory>
#include <unordered_map>
#include <vector>

class BadgeRecord;
class Card;
class DataRectangle;
class PhotoReadAhead;

// The record's data of one rectangle.
struct LoadedRectangle {
  // The merge text as drawn: expanded for the record (texts, bar codes,
  // multi-bitmap selectors), or field aliases and photo holder names in the
  // field-assignment and design views.
  zString text;
  std::unique_ptr<BarcodePainter> barcode;
  // A bitmap, background or multi-bitmap file as drawn; null when it could
  // not be read.
  std::shared_ptr<const DisplayBitmap> file;
  std::unique_ptr<DibImage> picture;        // the photo, effects applied
  std::unique_ptr<DisplayBitmap> bitmap;    // the photo as drawn
  zString picturePath;                      // the photo file in the database's type

  void setPicture(std::unique_ptr<DibImage> loaded);
};

// A message loading has for the user: a first text (a string id), the
// second text, a help id and the box's style. Loading for a window notes
// them; the window shows them.
struct LoadMessage {
  int headerId = 0;
  zString text;
  int helpId = 0;
  MessageStyle style = MessageStyle::kQuestionOk;
};

// Notes the box that tells `problem`, where it has one.
void noteProblem(std::vector<LoadMessage>& messages, const PhotoProblem& problem);

class LoadedBadge {
 public:
  LoadedBadge() = default;
  explicit LoadedBadge(int32_t loadedSide) : side(loadedSide ? 1 : 0) {}
  LoadedBadge(LoadedBadge&&) = default;
  LoadedBadge& operator=(LoadedBadge&&) = default;

  int32_t side = 0;
  std::vector<LoadMessage> messages;

  // The data of a rectangle; null when nothing was loaded for it (a
  // rectangle added since, or one of another design).
  const LoadedRectangle* of(const DataRectangle& rect) const;
  LoadedRectangle& partOf(const DataRectangle& rect);

 private:
  std::unordered_map<uint64_t, LoadedRectangle> parts_;
};

// Loads the record's data for a side of the card: its background first,
// then every rectangle in drawing order. The picture display (the display
// itself when none) reads the picture files. Messages are noted only when
// the display is a window: a printed or off-screen badge loads silently.
// Photos a read-ahead started are taken from it.
LoadedBadge loadBadge(const Card& card, int32_t side, BadgeRecord* record, zDisplay& display,
                      zDisplay* pictureDisplay = nullptr);

// The field-assignment view's data for a side: each merge text with its
// field names shown as the fields' display names, each photo rectangle's
// holder name. Nothing is read from files.
LoadedBadge loadFieldNames(const Card& card, int32_t side, BadgeRecord* record);
