// Flip, crop, background replacement, grey wash and contrast stretch.
#include "photo/DibImage.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Widens low depths, then answers a view when the picture is an 8- or 24-bit
// uncompressed one.
DibView effectView(DibBlock& block) {
  // Widening changes the block, so the view is made after it.
  widenLowDepths(block);
  return DibView(block);
}

bool workable(const DibView& view) {
  return view.valid() && view.header().compression == 0 && (view.bits() == 8 || view.bits() == 24);
}

// An entry is four bytes, blue, green, red and a spare one, so code that takes a 24-bit pixel can
// work on it too.
uint8_t* tableEntry(DibBlock& block, const DibView& view, uint32_t i) {
  return block.data() + view.tableOffset() + 4 * std::size_t{i};
}

// At most 3 * 255 * 255 = 195075, so the sum fits an int. Callers compare squares and need no
// root.
uint32_t squaredDistance(int r1, int g1, int b1, int r2, int g2, int b2) {
  return static_cast<uint32_t>((r1 - r2) * (r1 - r2) + (g1 - g2) * (g1 - g2) + (b1 - b2) * (b1 - b2));
}

}  // namespace

void DibImage::flip(bool mirror, bool upsideDown) {
  DibView view = effectView(block_);
  if (!workable(view)) return;
  const std::size_t pixelBytes = view.bits() / 8;
  // Whole rows change places, padding included; the middle row of an odd height stays where it is.
  if (upsideDown)
    for (int y = 0; y < view.height() / 2; ++y)
      std::swap_ranges(block_.begin() + static_cast<std::ptrdiff_t>(view.rowOffset(y)),
                       block_.begin() + static_cast<std::ptrdiff_t>(view.rowOffset(y) + view.rowSize()),
                       block_.begin() + static_cast<std::ptrdiff_t>(view.rowOffset(view.height() - 1 - y)));
  if (mirror)
    for (int y = 0; y < view.height(); ++y) {
      uint8_t* row = block_.data() + view.rowOffset(y);
      // Swaps whole pixels, so the blue, green, red order inside each survives. With width 5,
      // pixels 0 and 4 and then 1 and 3 change places, and pixel 2 stays.
      for (int x = 0; x < view.width() / 2; ++x)
        std::swap_ranges(row + pixelBytes * static_cast<std::size_t>(x), row + pixelBytes * static_cast<std::size_t>(x + 1),
                         row + pixelBytes * static_cast<std::size_t>(view.width() - 1 - x));
    }
}

// Right and bottom are exclusive. Answers 0 when cropped, and 1 when the picture is not workable
// or nothing of the rectangle lies inside it.
int DibImage::cropTo(int left, int top, int right, int bottom) {
  DibView view = effectView(block_);
  if (!workable(view)) return 1;
  // A rectangle reaching over the edge is cut to the picture: with width 100, left -20 and right
  // 150 become 0 and 100.
  left = std::clamp(left, 0, view.width());
  right = std::clamp(right, 0, view.width());
  top = std::clamp(top, 0, view.height());
  bottom = std::clamp(bottom, 0, view.height());
  if (right <= left || bottom <= top) return 1;
  const int width = right - left, height = bottom - top;
  DibHeader header = view.header();
  header.width = width;
  header.height = height;
  const std::size_t pixelBytes = view.bits() / 8;
  if (header.size == DibHeader::kSize) {
    // In place: rows are stored bottom up and never get longer, so each kept
    // row moves to an earlier place of the block than any row still to come.
    // A large scan needs no second block.
    const std::size_t rowSize = dibRowSize(width, view.bits());
    const std::size_t start = view.pixelOffset();
    for (int r = 0; r < height; ++r) {
      uint8_t* to = block_.data() + start + rowSize * static_cast<std::size_t>(r);
      // Source and target can overlap when little is cut off, hence memmove. Row r of the result
      // is picture row bottom - 1 - r, as the lowest row is stored first.
      std::memmove(to, block_.data() + view.rowOffset(bottom - 1 - r) + pixelBytes * static_cast<std::size_t>(left),
                   pixelBytes * static_cast<std::size_t>(width));
      // Clears the padding, which would otherwise keep old pixels: 5 pixels of 24 bits fill 15
      // bytes of a 16-byte row, leaving one to clear.
      std::fill(to + pixelBytes * static_cast<std::size_t>(width), to + rowSize, uint8_t{0});
    }
    header.imageSize = static_cast<uint32_t>(rowSize * static_cast<std::size_t>(height));
    header.writeTo(block_.data());
    // Cuts off what lies behind the last kept row; the colour table before the pixels has not
    // moved.
    block_.resize(start + header.imageSize);
    return 0;
  }
  DibBlock out = makeDib(header, view.colourCount());
  std::copy_n(block_.begin() + static_cast<std::ptrdiff_t>(view.tableOffset()), 4 * view.colourCount(),
              out.begin() + static_cast<std::ptrdiff_t>(view.tableOffset()));
  DibView cropped(out);
  for (int y = 0; y < height; ++y)
    std::copy_n(block_.data() + view.rowOffset(top + y) + pixelBytes * static_cast<std::size_t>(left),
                pixelBytes * static_cast<std::size_t>(width), out.data() + cropped.rowOffset(y));
  block_ = std::move(out);
  return 0;
}

int DibImage::cropToExtent(int left, int top, int width, int height) {
  return cropTo(left, top, left + width, top + height);
}

// Replaces the background from both side edges of each row inwards, up to the first pixel that
// differs too much from the reference colour. Similar pixels enclosed by the subject therefore
// stay.
void DibImage::replaceBackground(int red, int green, int blue, int tolerance) {
  DibView view = effectView(block_);
  if (!workable(view)) return;
  const bool eight = view.bits() == 8;
  // The reference is the mean of the two top corners, taken before any pixel changes: reds of 200
  // and 220 give 210.
  RgbColor first = pixel(0, 0), last = pixel(view.width() - 1, 0);
  const int refRed = (first.red + last.red) / 2, refGreen = (first.green + last.green) / 2,
            refBlue = (first.blue + last.blue) / 2;

  uint8_t keyEntry = 0;
  if (eight) {
    // Starts at the largest possible distance, so entry 0 stays chosen only if no entry is nearer
    // than that or entry 0 is itself the nearest.
    uint32_t best = 195075;
    for (uint32_t i = 0; i < view.colourCount(); ++i) {
      RgbColor c = view.tableColour(block_, i);
      uint32_t d = squaredDistance(c.red, c.green, c.blue, red, green, blue);
      if (d < best) {
        best = d;
        keyEntry = static_cast<uint8_t>(i);
      }
    }
  }
  // The tolerance is a percentage of 442, the longest colour distance rounded up. 10 gives 44 and
  // a threshold of 1936; 0 matches nothing, because the comparison is strict; 100 matches every
  // colour.
  const uint32_t limit = static_cast<uint32_t>(tolerance) * 442u / 100u;
  const uint32_t threshold = limit * limit;

  auto isBackground = [&](const uint8_t* row, int x) {
    RgbColor c = eight ? view.tableColour(block_, row[x]) : RgbColor{row[3 * x + 2], row[3 * x + 1], row[3 * x]};
    return squaredDistance(c.red, c.green, c.blue, refRed, refGreen, refBlue) < threshold;
  };
  auto replace = [&](uint8_t* row, int x) {
    if (eight) {
      row[x] = keyEntry;
    } else {
      row[3 * x] = static_cast<uint8_t>(blue);
      row[3 * x + 1] = static_cast<uint8_t>(green);
      row[3 * x + 2] = static_cast<uint8_t>(red);
    }
  };
  for (int y = 0; y < view.height(); ++y) {
    uint8_t* row = block_.data() + view.rowOffset(y);
    for (int x = 0; x < view.width() && isBackground(row, x); ++x) replace(row, x);
    // If the first pass covered the whole row, this one starts on replaced pixels and at most
    // writes the same colour again.
    for (int x = view.width() - 1; x >= 0 && isBackground(row, x); --x) replace(row, x);
  }
}

void DibImage::greyWash(int percent) {
  DibView view = effectView(block_);
  if (!workable(view)) return;
  // Mixes the pixel's grey with white: 100 percent keeps the grey, less makes it paler. Grey 100
  // at 50 percent gives 50 + 128 = 178.
  auto wash = [percent](uint8_t* bgr) {
    int g = (bgr[0] * 11 + bgr[2] * 30 + bgr[1] * 59) / 100;
    int v = std::min(percent * g / 100 + ((100 - percent) * 256) / 100, 255);  // 0 % would give 256
    bgr[0] = bgr[1] = bgr[2] = static_cast<uint8_t>(std::max(v, 0));
  };
  if (view.bits() == 24) {
    for (int y = 0; y < view.height(); ++y) {
      uint8_t* p = block_.data() + view.rowOffset(y);
      for (int x = 0; x < view.width(); ++x, p += 3) wash(p);
    }
  } else {
    // Pixels hold table indices, so changing the table recolours the picture without touching
    // them.
    for (uint32_t i = 0; i < view.colourCount(); ++i) wash(tableEntry(block_, view, i));
  }
}

void DibImage::stretchContrast() {
  DibView view = effectView(block_);
  if (!workable(view)) return;
  auto grey = [](const uint8_t* bgr) { return (bgr[1] * 59 + bgr[2] * 30 + bgr[0] * 11) / 100; };
  // Every pixel of a 24-bit picture, every colour-table entry of an 8-bit one.
  auto forEach = [&](auto&& visit) {
    if (view.bits() == 24) {
      for (int y = 0; y < view.height(); ++y) {
        uint8_t* p = block_.data() + view.rowOffset(y);
        for (int x = 0; x < view.width(); ++x, p += 3) visit(p);
      }
    } else {
      for (uint32_t i = 0; i < view.colourCount(); ++i) visit(tableEntry(block_, view, i));
    }
  };
  // Starting at the opposite ends lets the first visited grey set both. This pass must finish
  // before the next one overwrites the colours it measures.
  int minimum = 255, maximum = 0;
  forEach([&](uint8_t* p) {
    minimum = std::min(minimum, grey(p));
    maximum = std::max(maximum, grey(p));
  });
  forEach([&](uint8_t* p) {
    // Spreads the greys over 0 to 255: between 50 and 200, grey 125 becomes 75 * 255 / 150 = 127.
    // A picture of a single grey would divide by zero, so it becomes 0.
    int v = maximum == minimum ? 0 : (grey(p) - minimum) * 255 / (maximum - minimum);
    p[0] = p[1] = p[2] = static_cast<uint8_t>(v);
  });
}
