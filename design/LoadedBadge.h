// What loading one record into a design gives for one side of the card: the
// bar codes translated for the record's data, the record's photos read and
// given their effects, and the record itself for the texts, which are
// expanded as they are drawn. The design stays as it is; drawing reads
// this object beside it.
#pragma once

#include "design/Barcode.h"
#include "photo/DibImage.h"
#include "platform/framework/display/Display.h"
#include "platform/framework/zString.h"

#include <memory>
#include <unordered_map>
#include <vector>

class BadgeRecord;
class Card;
class DataRectangle;

// The record's data of one rectangle.
struct LoadedRectangle {
  std::unique_ptr<BarcodePainter> barcode;
  std::unique_ptr<DibImage> picture;        // the photo, effects applied
  std::unique_ptr<DisplayBitmap> bitmap;    // the photo as drawn
  zString picturePath;                      // the photo file in the database's type

  void setPicture(std::unique_ptr<DibImage> loaded);
};

// A message loading has for the user: a first text (a string id), the
// second text and a help id. Loading for a window notes them; the caller
// shows them.
struct LoadMessage {
  int headerId = 0;
  zString text;
  int helpId = 0;
};

class LoadedBadge {
 public:
  LoadedBadge() = default;
  LoadedBadge(BadgeRecord* loadedRecord, int32_t loadedSide) : record(loadedRecord), side(loadedSide ? 1 : 0) {}
  LoadedBadge(LoadedBadge&&) = default;
  LoadedBadge& operator=(LoadedBadge&&) = default;

  // The record the data came from (none: design data only).
  BadgeRecord* record = nullptr;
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
LoadedBadge loadBadge(const Card& card, int32_t side, BadgeRecord* record, zDisplay& display,
                      zDisplay* pictureDisplay = nullptr);

// Shows the messages of a load, in order, through the message boxes.
void showLoadMessages(const LoadedBadge& loaded);
