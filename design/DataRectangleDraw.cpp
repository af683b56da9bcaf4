// Drawing one rectangle: frame and fill, content by kind and mode, drawn
// shape and border; pictures, multi-bitmaps and photos.
#include "design/BadgeDrawing.h"
#include "design/DataRectangle.h"
#include "design/LoadedBadge.h"
#include "design/TextLayout.h"
#include "foundation/TextFill.h"
#include "platform/framework/Resources.h"
#include "design/DisplayZoom.h"
#include "design/DrawGeometry.h"
#include "foundation/Filename.h"
#include "photo/DrawImage.h"
#include "photo/PhotoCodec.h"
#include "platform/win/FileSystem.h"
#include "resources/Ids.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

// Placeholder texts.
using ids::str::kBarcodeText;
using ids::str::kBitmapText;
using ids::str::kBitmapField;
using ids::str::kPhotoText;
using ids::str::kPhotoField;
using ids::str::kSignatureText;
using ids::str::kSignatureField;
using ids::str::kMultiBitmapText;
using ids::str::kMultiBitmapField;
constexpr const char* kEmptyFieldText = "1234567890123456789012345678901234567890";

// The zoom device is asked for from a mutable display, hence the cast; the display is used here
// only to convert coordinates.
DisplayRect deviceRect(const zDisplay& display, const cRect& r) {
  ZoomDisplay zoom(zoomDeviceOf(const_cast<zDisplay&>(display)));
  const ZoomRect d = zoom.toDeviceRect({{r.left, r.top}, {r.right, r.bottom}});
  return {d.topLeft.x, d.topLeft.y, d.bottomRight.x, d.bottomRight.y};
}

// The first text must already be in capitals, and so must the part looked for.
bool contains(const zString& upper, const char* part) { return upper.find(part) != zString::npos; }

// Picture files are looked at on every draw but read again only when they
// changed: the display bitmaps of a few recent pictures are kept.
struct RecentPicture {
  std::string key;  // path, size, modification time and flip
  std::shared_ptr<const DisplayBitmap> bitmap;
};
// One list serves all rectangles, with the newest entry at the end.
std::vector<RecentPicture>& recentPictures() {
  static std::vector<RecentPicture> recent;
  return recent;
}
constexpr std::size_t kRecentPictures = 8;

// A changed size or time makes a new key, so an edited file misses its old entry and is read
// again. An empty key means the file could not be examined, and callers must then neither look up
// nor store the picture.
std::string pictureKey(const zString& path, bool flipped) {
  std::error_code error;
  const std::filesystem::path native = win::nativePath(path);
  const auto size = std::filesystem::file_size(native, error);
  if (error) return {};
  const auto time = std::filesystem::last_write_time(native, error);
  if (error) return {};
  return path + '\n' + std::to_string(size) + '\n' + std::to_string(time.time_since_epoch().count()) +
         (flipped ? "\nflipped" : "");
}

}  // namespace

// A result of 0 can mean a match at the first entry or no match at all. With the values A, B, B,
// the text B gives 1.
int DataRectangle::multiIndex(const zString& value) const {
  for (uint32_t i = 0; i < multiValues.count(); ++i)
    if (multiValues.at(i) == value) return static_cast<int>(i);
  return 0;
}

void DataRectangle::draw(zDisplay& display, int32_t mode, ClipState& clip, int32_t flag, int32_t shownSide,
                         const LoadedBadge* loaded) const {
  // Hiding applies to the badge view only; the other two views still show the rectangle.
  if (side != shownSide || (mode == kBadgeView && hiddenOnBadge)) return;
  cRect area = *this;
  const LoadedRectangle* part = loaded ? loaded->of(*this) : nullptr;
  // The frame shrinks to the photo's proportions with its top left corner fixed, so fill, border
  // and clip all follow the photo and not the designed area.
  if (mode == kBadgeView && kind == kKindPhoto && part && part->picture)
    area = photoAspectRect(part->picture.get(), false);
  const DisplayRect device = deviceRect(display, area);
  const DisplaySize size = display.extent();
  // The surface expressed in the coordinates used for drawing: with an origin of 20 and a width of
  // 100, it runs from -20 to 80.
  const DisplayRect drawable{-display.origin().x, -display.origin().y, size.cx - display.origin().x,
                             size.cy - display.origin().y};
  if (!overlaps(device, drawable)) return;

  DisplayLock lock(display);
  ZoomDisplay zoom(zoomDeviceOf(display));
  const bool bordered = hasBorder && borderWidth > 0;
  const int32_t penWidth = zoom.toDeviceX(static_cast<int32_t>(borderWidth));
  // Shared by the first pass, which fills, and the last, which only draws the border, so both
  // trace the same outline.
  auto frame = [&](const DisplayRect& r) {
    if (rounded) {
      const StreamSize corner = cRect(r.left, r.top, r.right, r.bottom).cornerSize(roundness);
      display.roundRect(r, corner.width, corner.height);
    } else {
      display.rectangle(r);
    }
  };
  bool borderAgain = false;
  {
    DisplayStateScope state(display);
    // A border of width 0 is no border: its pen would still draw a pixel.
    // Without a border the fill alone covers the frame.
    if (bordered)
      display.setPen(PenStyle::InsideFrame, borderColour, penWidth);
    else
      display.setPen(PenStyle::Null, backgroundColour, 0);
    display.setBrush(filled ? BrushStyle::Solid : BrushStyle::Hollow, backgroundColour);
    // Shapes other than 5 and 8 get no frame here, and so no second border either; drawShape below
    // handles them.
    if ((kind != kKindShape || shape == 5 || shape == 8) && (filled || bordered)) {
      frame(device);
      if (bordered) {
        borderAgain = true;
        // The area goes in by one unit less than the border, so a width of 3 moves it by 2 and a
        // width of 1 not at all. Content may then touch the innermost part of the border, which
        // the second pass covers again.
        area = insetBy(area, int64_t{borderWidth} - 1);
      }
    }
    // Narrows the current clip to this rectangle for the content alone. The returned region is not
    // made current, which is what lets selectCurrent below bring the wider clip back.
    clip.clipTo(area, rounded != 0, roundness, ClipState::kAnd);
    drawContent(display, mode, clip, flag, area, device, loaded);
  }
  if (kind == kKindShape) drawShape(display, device);
  // Must precede the second border pass: under the narrowed clip the outer part of the border
  // would be cut away.
  clip.selectCurrent();
  if (borderAgain) {
    DisplayStateScope state(display);
    display.setPen(PenStyle::InsideFrame, borderColour, penWidth);
    // A hollow brush keeps the content just drawn; a solid one would paint over it.
    display.setBrush(BrushStyle::Hollow);
    frame(device);
  }
}

void DataRectangle::showText(const zString& text, const cRect& area, zDisplay& display, ClipState& clip,
                             bool defaultFont, bool probe) const {
  TextLayout(*this).drawText(text, area, justification, display, &clip, defaultFont, probe);
}

void DataRectangle::drawPlaceholder(zDisplay& display, ClipState& clip, int stringId, const cRect& area) const {
  showText(fw::loadString(stringId), area, display, clip, true, false);
}

void DataRectangle::drawContent(zDisplay& display, int32_t mode, ClipState& clip, int32_t flag,
                                const cRect& area, const DisplayRect& device, const LoadedBadge* loaded) const {
  const bool design = mode == kDesignView, assignment = mode == kAssignmentView;
  // Everything of the record comes from the loaded badge: the database's
  // cursor may stand on another record by now.
  const LoadedRectangle* part = loaded ? loaded->of(*this) : nullptr;
  // Loaded text wins even when it is empty, so a record without a value does not show the raw
  // merge text.
  const zString& text = part ? part->text : mergeText;
  auto pictureOr = [&](bool multi, int designText, int assignmentText) {
    const bool selector = mode == kBadgeView;
    // A picture that cannot be drawn is replaced by a placeholder in the design and assignment
    // views, but leaves the badge view blank there.
    if (drawPicture(display, device, part, selector, multi) == 0 && !selector)
      drawPlaceholder(display, clip, design ? designText : assignmentText, area);
  };
  switch (kind) {
    case kKindBackground:
      // The result is ignored, so a missing background has no placeholder in any view.
      drawPicture(display, device, part, mode == kBadgeView, false);
      break;
    case kKindText:
      if (design)
        showText(zString(), area, display, clip, false, true);
      else if (assignment)
        showText(text.empty() ? zString(kEmptyFieldText) : text, area, display, clip, false, false);
      else
        showText(text, area, display, clip, false, false);
      break;
    case kKindBarcode:
      if (design) {
        drawPlaceholder(display, clip, kBarcodeText, area);
      } else if (assignment) {
        showText(text.empty() ? zString(kEmptyFieldText) : text, area, display, clip, true, false);
      } else if (part && part->barcode) {
        // Drawing sizes the code again: a copy of the loaded painter does it.
        BarcodePainter painter(*part->barcode);
        // The copy is pointed at this rectangle's own settings. The painter lives only in this
        // block, so it cannot outlast them.
        painter.settings = &barcode;
        std::memcpy(painter.data, part->barcode->data, sizeof painter.data);
        painter.draw(&display, area, 1);
      }
      break;
    case kKindBitmap:
      pictureOr(false, kBitmapText, kBitmapField);
      break;
    case kKindPhoto:
      if (design) {
        // The design view shows the loaded text only when the flag is set and there is such text;
        // otherwise the usual placeholder stands in.
        const zString holder = flag && part ? part->text : zString();
        if (holder.empty())
          drawPlaceholder(display, clip, kPhotoText, area);
        else
          showText(holder, area, display, clip, true, false);
      } else if (assignment) {
        drawPlaceholder(display, clip, kPhotoField, area);
      } else if (part && part->bitmap) {
        // The device rectangle was already fitted to the photo in draw, so filling it keeps the
        // proportions.
        blitPicture(display, insideBorder(display, device), *part->bitmap);
      }
      break;
    case kKindSignature:
      if (design || assignment) drawPlaceholder(display, clip, design ? kSignatureText : kSignatureField, area);
      break;
    case kKindMultiBitmap:
      pictureOr(true, kMultiBitmapText, kMultiBitmapField);
      break;
    // Shapes have no content of this sort; draw handles them after this call.
    default:
      break;
  }
}

zString DataRectangle::multiFile(int i) const {
  // A negative index turns into a huge unsigned one (-1 becomes 4294967295) and fails the range
  // test, so one comparison covers both ends.
  const auto n = static_cast<uint32_t>(i);
  return n < multiFiles.count() ? multiFiles.at(n) : zString();
}

std::shared_ptr<const DisplayBitmap> DataRectangle::readPictureFile(const zString& file, const zDisplay& display,
                                                                    std::vector<LoadMessage>* messages) const {
  Filename located(file);
  if (file.empty() || !located.locateExisting()) return nullptr;
  const zString path = located.fullPath();
  // The flip belongs in the key because the kept bitmap is already flipped: two rectangles showing
  // one file in different directions need two entries.
  const std::string key = pictureKey(path, upsideDown != 0);
  auto& recent = recentPictures();
  const auto hit = std::find_if(recent.begin(), recent.end(), [&](const RecentPicture& r) { return r.key == key; });
  if (!key.empty() && hit != recent.end()) return hit->bitmap;
  // The capitals serve only the test of the file type; the file itself is opened with its spelling
  // on disk. A type that matches none of the tests leaves no image, and the result is null.
  zString upper = path;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::unique_ptr<DibImage> loaded;
  PhotoProblem problem;
  if (contains(upper, ".BMP") || contains(upper, ".DIB")) {
    loaded = std::make_unique<DibImage>(path, DibImage::kBmp, &problem.picture);
  } else if (contains(upper, ".PCX")) {
    loaded = std::make_unique<DibImage>(path, DibImage::kPcx, &problem.picture);
  } else if (contains(upper, ".JPG")) {
    PhotoCodec codec(false);
    codec.loadPhoto(path, PhotoCodec::kJpeg, loaded, &display);
    problem = codec.problem();
  } else if (contains(upper, ".PNG")) {
    loaded = std::make_unique<DibImage>(path, DibImage::kPng, &problem.picture);
  }
  // The direct image readers fill in only the picture part of the problem. This raises it to a
  // general reason, unless the photo codec has already given one.
  if (problem.picture.reason != PictureRefusal::kNone && problem.reason == PhotoProblem::kNone)
    problem.reason = PhotoProblem::kPictureRefused;
  if (messages) noteProblem(*messages, problem);
  // Failures are not kept, so an unreadable file is tried again on the next call and can report
  // again.
  if (!loaded || loaded->isNull()) return nullptr;
  if (upsideDown) loaded->flip(false, true);
  auto bitmap = std::make_shared<const DisplayBitmap>(toDisplayBitmap(*loaded));
  if (!key.empty()) {
    // The entry added longest ago goes first, even if it was used a moment ago, since a hit does
    // not move it. Whoever still holds that bitmap keeps it alive through the shared pointer.
    if (recent.size() >= kRecentPictures) recent.erase(recent.begin());
    recent.push_back({key, bitmap});
  }
  return bitmap;
}

DisplayRect DataRectangle::insideBorder(zDisplay& display, const DisplayRect& q) const {
  if (!hasBorder) return q;
  ZoomDisplay zoom(zoomDeviceOf(display));
  DisplayRect inside = insetBy(q, zoom.toDeviceX(static_cast<int32_t>(borderWidth)),
                               zoom.toDeviceY(static_cast<int32_t>(borderWidth)));
  // A border wider than the picture leaves nothing to draw.
  inside.right = std::max(inside.left, inside.right);
  // Sides that crossed are brought together: 10 to 20 with a border of 8 would become 18 to 12,
  // and ends as 18 to 18, a size of 0.
  inside.bottom = std::max(inside.top, inside.bottom);
  return inside;
}

int DataRectangle::drawPicture(zDisplay& display, const DisplayRect& q, const LoadedRectangle* part, bool selector,
                               bool multiBitmap) const {
  // The stored path stays as it is: a file that is missing for a moment
  // must not cost the design its picture.
  const std::shared_ptr<const DisplayBitmap> bitmap =
      selector && part ? part->file : readPictureFile(multiBitmap ? multiFile(0) : bitmapPath, display);
  // In the badge view a loaded part without a file ends here, with no look at the disk. Without a
  // part, or in the other views, the design's file is read, which for a multi-bitmap is its first.
  if (!bitmap) return 0;
  blitPicture(display, insideBorder(display, q), *bitmap);
  return 1;
}

void DataRectangle::blitPicture(zDisplay& display, const DisplayRect& q, const DisplayBitmap& bitmap) const {
  // Besides saving work, this guarantees that the corner pixel read below exists.
  if (bitmap.width() <= 0 || bitmap.height() <= 0) return;
  const DisplayRect source{0, 0, bitmap.width(), bitmap.height()};
  DisplayLock lock(display);
  if (transparent) {
    // Without palette screens every colour kind draws as its RGB value.
    const DisplayColor key = transparentFromCorner ? bitmap.pixel(0, 0) : transparentColour;
    display.transparentBitmap(bitmap, q, source, key);
  } else {
    display.stretchBitmap(bitmap, q, source);
  }
}

// Keeps one side and shortens the other until the space inside the border has the picture's
// proportions. For a 200 by 100 area with border 5 and a 300 by 400 picture, the inside is 190 by
// 90 and the aspect 0.75, so the width becomes 67 + 10 = 77. Centred, it moves right by 61.
cRect DataRectangle::photoAspectRect(const DibImage* picture, bool centre) const {
  cRect out = *this;
  // Without a picture, or with one of no height, the area stays as designed; the test also keeps
  // the division below from meeting zero.
  if (!picture || picture->height() <= 0) return out;
  const float aspect = static_cast<float>(picture->width()) / static_cast<float>(picture->height());
  const int64_t k = hasBorder ? 2 * int64_t{borderWidth} : 0;
  // The wider type keeps extreme coordinates and border widths from overflowing before saturated
  // brings the results back into range.
  const int64_t w = int64_t{right} - left - k, h = int64_t{bottom} - top - k;
  if (w <= 0 || h <= 0) return out;
  // The area is narrower than the picture, so the width is kept and the height reduced: a
  // borderless 100 by 100 area with a 400 by 200 picture becomes 100 by 50, and centring moves it
  // down by 25.
  if (static_cast<float>(w) / static_cast<float>(h) < aspect) {
    out.bottom = saturated(top + static_cast<int64_t>(std::trunc(static_cast<float>(w) / aspect)) + k);
    if (centre) {
      const int64_t shift = (int64_t{bottom} - out.bottom) / 2;
      out.top = saturated(out.top + shift);
      out.bottom = saturated(out.bottom + shift);
    }
  } else {
    out.right = saturated(left + static_cast<int64_t>(std::trunc(static_cast<float>(h) * aspect)) + k);
    if (centre) {
      const int64_t shift = (int64_t{right} - out.right) / 2;
      out.left = saturated(out.left + shift);
      out.right = saturated(out.right + shift);
    }
  }
  return out;
}
