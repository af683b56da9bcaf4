// The working values of the Rectangle Parameters dialog and the rules of its
// OK, apart from the widgets: what the dialog loads from a rectangle, what
// it refuses, and what it stores back. Lengths are inches here; the
// rectangle keeps 1/100 inch.
#pragma once

#include "design/DataRectangle.h"

#include <optional>

class RectangleParameters {
 public:
  // Smallest sides OK accepts, in 1/100 inch.
  static constexpr int32_t kMinimumSide = 2;
  static constexpr int32_t kMinimumBackgroundSide = 25;
  // Photo Size: the sides of a badge photo in inches.
  static constexpr float kPhotoWidth = 1.00f;
  static constexpr float kPhotoHeight = 1.25f;

  RectangleParameters(const DataRectangle& rect, bool background);

  bool background() const { return background_; }
  int32_t minimumSide() const { return background_ ? kMinimumBackgroundSide : kMinimumSide; }

  // Inches to 1/100 inch, as every length of the dialog is stored.
  static int32_t toUnits(float inches);

  // The border check box: turning it on gives a border of 0 width the
  // thinnest one; turning it off leaves no width.
  void setBorder(bool on);

  // Set Aspect: the width from the height (or the height from the width)
  // so that a picture of `pictureSize` fills the inside of the border.
  // Nothing changes without a picture of both sides.
  void widthFromPicture(PictureSize pictureSize);
  void heightFromPicture(PictureSize pictureSize);

  // The edges OK gives, in 1/100 inch, before anything is refused.
  struct Placement {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool limited = false;  // a side was raised to the minimum
  };
  Placement placement() const;

  // Background only: the reference sides (1/100 inch) the entered ones
  // fall short of, or none when the background holds the reference.
  std::optional<StreamSize> shortOfReference(const cRect& reference) const;
  // Raises the sides to at least the reference's.
  void coverReference(const cRect& reference);

  // Why OK keeps the dialog open.
  enum class Refusal { kNone, kOutsideRight, kOutside, kMissingBitmap, kQuietZone };
  Refusal refusal(const Placement& placed, const cRect* reference) const;

  // The capture's picture size in 1/100 inch: the entered size (or the
  // rectangle's own side where the entered one is not above the minimum),
  // less the border, never below 1/100 inch.
  StreamSize captureSize(const DataRectangle& rect) const;

  // Writes the values into the rectangle (OK). The edges are not written
  // when `reference` is the rectangle itself. `photoKey` is the holder key
  // a photo rectangle takes. Every other field keeps its value.
  void storeInto(DataRectangle& rect, const Placement& placed, const cRect* reference, uint32_t photoKey) const;

  // Working values.
  int32_t kind = 0;
  float x = 0, y = 0, width = 0, height = 0;
  float borderWidth = 0;  // 0 while the border is off
  DisplayColor textColour, backgroundColour, borderColour;
  int filled = 0, border = 0, rounded = 0, upsideDown = 0;
  int justification = 0;
  std::optional<myFontSpec> chosenFont;  // a font chosen in the dialog
  int32_t symbology = 0, checkOption = 0, density = 2;
  float quietZone = 0;
  zString bitmapPath;

 private:
  bool background_;
};
