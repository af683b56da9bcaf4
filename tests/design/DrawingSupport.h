// Shared by the drawing tests: a badge record with fixed values and a photo
// folder of real picture files, pictures made in memory, pixel helpers.
#pragma once

#include "design/BadgeDrawing.h"
#include "design/BadgeRecord.h"
#include "photo/DibImage.h"
#include "platform/framework/display/Display.h"

#include <filesystem>
#include <map>
#include <string>

// Field markers of merge texts: «NAME».
inline std::string field(const std::string& name) { return "\xAB" + name + "\xBB"; }

// The current record of a database, with fixed field values.
class FixedRecord : public BadgeRecord {
 public:
  explicit FixedRecord(std::filesystem::path folder = {}) : photoFolder(std::move(folder)) {}

  bool hasCurrentRecord() const override { return current; }
  zString expandMergeText(const zString& text) override { return replaceFields(text, false); }
  zString fieldAliasText(const zString& text) override { return replaceFields(text, true); }
  zString photoBaseName() const override { return photo; }
  zString photoKeyFolder(int key) const override {
    const std::filesystem::path folder = key > 0 ? photoFolder / std::to_string(key) : photoFolder;
    return folder.string() + "/";
  }
  int compressionType() const override { return type; }

  std::map<std::string, std::string> fields;
  std::filesystem::path photoFolder;
  zString photo;
  int type = 2;
  bool current = true;

 private:
  // Values, or in the assignment view the field names in angle brackets.
  zString replaceFields(const zString& text, bool aliases) const {
    zString out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const std::size_t close = text[i] == '\xAB' ? text.find('\xBB', i) : zString::npos;
      if (close == zString::npos) {
        out += text[i];
        continue;
      }
      const std::string name = text.substr(i + 1, close - i - 1);
      const auto found = fields.find(name);
      out += aliases ? "<" + name + ">" : (found != fields.end() ? found->second : zString());
      i = close;
    }
    return out;
  }
};

// A 24-bit picture of one colour, or of two colours split at `splitX`.
inline DibImage solidPicture(int width, int height, RgbColor colour, int splitX = -1, RgbColor right = {}) {
  DibImage picture(width, height, 24);
  DibView view(picture.block());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const RgbColor c = (splitX >= 0 && x >= splitX) ? right : colour;
      uint8_t* p = picture.block().data() + view.rowOffset(y) + 3 * static_cast<std::size_t>(x);
      p[0] = c.blue;
      p[1] = c.green;
      p[2] = c.red;
    }
  return picture;
}

inline bool isColor(const MemoryDisplay& d, int x, int y, DisplayColor c) { return d.pixel(x, y).sameRgb(c); }

inline const DisplayColor kWhite{255, 255, 255, 0};
inline const DisplayColor kBlack{0, 0, 0, 0};
inline const DisplayColor kRed{255, 0, 0, 0};
inline const DisplayColor kGreen{0, 255, 0, 0};
inline const DisplayColor kBlue{0, 0, 255, 0};

// Bounding box of the pixels that are not `background`, within `area`.
inline DisplayRect inkBox(const MemoryDisplay& d, DisplayColor background = kWhite, DisplayRect area = {}) {
  if (area.isEmpty()) area = {0, 0, d.extent().cx, d.extent().cy};
  DisplayRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      if (!isColor(d, x, y, background)) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
  return box;
}

// A card of `width` x `height` design units with a white, borderless front.
inline Card plainCard(int32_t width, int32_t height) {
  Card card;
  card.front = new DataRectangle(kKindBackground, {0, 0}, StreamPoint{width, height}, 0, 10);
  card.front->backgroundColour = {255, 255, 255, 0};
  card.back = new DataRectangle(*card.front);
  card.back->side = 1;
  return card;
}

// A rectangle added to the card (which owns it).
inline DataRectangle& addRectangle(Card& card, int32_t kind, cRect r) {
  auto* rect = new DataRectangle(kind, {r.left, r.top}, StreamPoint{r.right, r.bottom}, 0, 10);
  card.addRectangle(rect);
  return *rect;
}
