/*
 * Makes 8-bit copies of pictures, with a palette fitted to their colours or with 256 greys. For
 * colour, a first pass counts the pixels per 15-bit colour, medianCut groups the colours present
 * into boxes whose means become the palette, and a second pass writes the indices. The histogram
 * is shared by these steps: medianCut overwrites its counts with palette entries, so the second
 * pass must come after it and the counts are gone by then.
 */
#include "photo/ColourReduce.h"

#include <algorithm>

const std::array<RgbColor, 20> kStaticColours = {{
    {0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0}, {0, 0, 128},
    {128, 0, 128}, {0, 128, 128}, {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},
    {255, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
}};

namespace {

constexpr int kHistogramSize = 32768;

// Gives the lowest value of the channel's step of 8, so a 255 that went through colourIndex comes
// back as 31 x 8 = 248.
int channelOf(unsigned index, int channel) {  // 0 red, 1 green, 2 blue
  return static_cast<int>((index >> (5 * channel)) & 31) * 8;
}

// A run of the shared colour list, both ends included. Runs never overlap, so sorting one leaves
// the others intact. The level is the number of splits that led to the box, and count is its
// number of pixels, not of colours.
struct Box {
  std::size_t first = 0, last = 0;  // positions in the list of present colours
  uint64_t count = 0;
  int level = 0;
  int minimum[3] = {0, 0, 0};
  int maximum[3] = {0, 0, 0};
};

// The limits start reversed so that the first colour sets both. They go stale when a box's range
// changes, so both halves are measured again after a split.
void measure(Box& box, const std::vector<unsigned>& colours) {
  for (int ch = 0; ch < 3; ++ch) {
    box.minimum[ch] = 255;
    box.maximum[ch] = 0;
  }
  for (std::size_t i = box.first; i <= box.last; ++i)
    for (int ch = 0; ch < 3; ++ch) {
      box.minimum[ch] = std::min(box.minimum[ch], channelOf(colours[i], ch));
      box.maximum[ch] = std::max(box.maximum[ch], channelOf(colours[i], ch));
    }
}

}  // namespace

// With no colours present, or maxColours not above 0, the palette comes back empty and the
// histogram stays as it was. Otherwise there are at most as many entries as colours present.
int medianCut(ColourHistogram& histogram, std::vector<RgbColor>& palette, int maxColours) {
  std::vector<unsigned> colours;
  uint64_t total = 0;
  for (unsigned i = 0; i < histogram.size(); ++i)
    if (histogram[i] != 0) {
      colours.push_back(i);
      total += histogram[i];
    }
  palette.clear();
  if (colours.empty() || maxColours <= 0) return 0;

  std::vector<Box> boxes(1);
  boxes[0].first = 0;
  boxes[0].last = colours.size() - 1;
  boxes[0].count = total;
  measure(boxes[0], colours);

  while (static_cast<int>(boxes.size()) < maxColours) {
    Box* split = nullptr;
    // Takes the box with the fewest splits behind it, the earliest on a tie, whatever its pixel
    // count. A box of one colour cannot be split, and when no box can, the palette stays shorter
    // than maxColours.
    for (Box& box : boxes)
      if (box.last > box.first && box.level < 255 && (!split || box.level < split->level)) split = &box;
    if (!split) break;

    // Widest channel; on equal ranges blue before green before red.
    int channel = 2;
    for (int ch : {1, 0})
      if (split->maximum[ch] - split->minimum[ch] > split->maximum[channel] - split->minimum[channel]) channel = ch;
    std::stable_sort(colours.begin() + static_cast<std::ptrdiff_t>(split->first),
                     colours.begin() + static_cast<std::ptrdiff_t>(split->last) + 1,
                     [channel](unsigned a, unsigned b) { return channelOf(a, channel) < channelOf(b, channel); });

    // Cuts where half the pixels are reached: counts 5, 1, 1, 1 have a half of 4, so the first
    // colour stays alone and three move on. Neither part is empty: two or more colours make the
    // half at least 1, and the loop stops before the last colour.
    uint64_t half = split->count / 2, sum = 0;
    std::size_t next = split->first;
    while (sum < half && next < split->last) sum += histogram[colours[next++]];

    Box added;
    added.first = next;
    // The new box takes its end and count from the old one, so it must be filled before those are
    // changed.
    added.last = split->last;
    added.count = split->count - sum;
    added.level = split->level + 1;
    split->last = next - 1;
    split->count = sum;
    split->level += 1;
    measure(*split, colours);
    measure(added, colours);
    // Added last, because growing the vector can move the boxes and leave split pointing at freed
    // memory.
    boxes.push_back(added);
  }

  for (const Box& box : boxes) {
    uint64_t sums[3] = {0, 0, 0};
    // The mean is weighted by pixels and cut to a whole number: 3 pixels of 0 and 1 of 8 give 8 /
    // 4 = 2.
    for (std::size_t i = box.first; i <= box.last; ++i)
      for (int ch = 0; ch < 3; ++ch) sums[ch] += uint64_t{histogram[colours[i]]} * channelOf(colours[i], ch);
    uint8_t mean[3];
    for (int ch = 0; ch < 3; ++ch)
      mean[ch] = static_cast<uint8_t>(static_cast<float>(sums[ch]) / static_cast<float>(box.count));
    palette.push_back({mean[0], mean[1], mean[2]});
  }

  for (const Box& box : boxes)
    for (std::size_t i = box.first; i <= box.last; ++i) {
      unsigned index = colours[i];
      long best = -1;
      uint32_t bestEntry = 0;
      // Searches the whole palette, since another box's mean can be nearer than the colour's own.
      // The first of equally near entries wins.
      for (std::size_t e = 0; e < palette.size(); ++e) {
        long d = 0;
        int values[3] = {palette[e].red, palette[e].green, palette[e].blue};
        for (int ch = 0; ch < 3; ++ch) d += long{values[ch] - channelOf(index, ch)} * (values[ch] - channelOf(index, ch));
        if (best < 0 || d < best) {
          best = d;
          bestEntry = static_cast<uint32_t>(e);
          if (d == 0) break;
        }
      }
      // From here on the counter is a palette entry, which is why the means are all taken before
      // this loop.
      histogram[index] = bestEntry;
    }
  return static_cast<int>(palette.size());
}

namespace {

// The colour of pixel x of a row of an 8- or 24-bit picture.
RgbColor pixelColour(const DibBlock& block, const DibView& view, const uint8_t* row, int x) {
  if (view.bits() == 8) return view.tableColour(block, row[x]);
  // Pixels of 24 bits are stored as blue, green, red.
  return {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
}

// Starts from the source's header, so width and height carry over.
DibHeader eightBitHeader(const DibView& view) {
  DibHeader h = view.header();
  h.bits = 8;
  h.colorsUsed = 256;
  h.colorsImportant = 256;
  return h;
}

void setTableEntry(DibBlock& block, int i, const RgbColor& c) {
  uint8_t* e = block.data() + DibHeader::kSize + 4 * static_cast<std::size_t>(i);
  e[0] = c.blue;
  e[1] = c.green;
  e[2] = c.red;
  e[3] = 0;
}

}  // namespace

DibBlock colourReduce(const DibBlock& source, bool keep24) {
  DibBlock widened;
  const DibBlock* src = &source;
  if (!DibView(source).valid()) return source;
  if (hasLowDepth(source)) {
    widened = convertTo24(source);
    src = &widened;
  }
  DibView in(*src);
  if ((in.bits() == 24 && keep24) || (in.bits() != 8 && in.bits() != 24)) return *src;

  ColourHistogram histogram(kHistogramSize, 0);
  for (int y = 0; y < in.height(); ++y) {
    const uint8_t* row = src->data() + in.rowOffset(y);
    for (int x = 0; x < in.width(); ++x) {
      RgbColor c = pixelColour(*src, in, row, x);
      ++histogram[colourIndex(c.red, c.green, c.blue)];
    }
  }
  std::vector<RgbColor> palette;
  int n = medianCut(histogram, palette, kMaxBoxColours);

  DibBlock out = makeDib(eightBitHeader(in), 256);
  for (int i = 0; i < n; ++i) setTableEntry(out, i, palette[static_cast<std::size_t>(i)]);
  for (int i = 0; i < 20; ++i) setTableEntry(out, kFirstStaticColour + i, kStaticColours[static_cast<std::size_t>(i)]);

  DibView view(out);
  for (int y = 0; y < in.height(); ++y) {
    const uint8_t* row = src->data() + in.rowOffset(y);
    uint8_t* dst = out.data() + view.rowOffset(y);
    for (int x = 0; x < in.width(); ++x) {
      RgbColor c = pixelColour(*src, in, row, x);
      // An exact static colour skips the lookup, which would only approximate it: white goes to
      // 236 + 19 = 255, while a box mean cannot exceed 248.
      auto match = std::find(kStaticColours.begin(), kStaticColours.end(), c);
      dst[x] = match != kStaticColours.end()
                   ? static_cast<uint8_t>(kFirstStaticColour + (match - kStaticColours.begin()))
                   : static_cast<uint8_t>(histogram[colourIndex(c.red, c.green, c.blue)]);
    }
  }
  return out;
}

DibBlock greyConvert(DibBlock& source) {
  if (hasLowDepth(source)) {
    // Only the widened copy turns grey; the picture keeps its depth and colours.
    DibBlock widened = convertTo24(source);
    // The copy has 24 bits, so this goes only one level deep.
    return greyConvert(widened);
  }
  DibView in(source);
  if (!in.valid() || (in.bits() != 8 && in.bits() != 24)) return source;
  DibBlock out = makeDib(eightBitHeader(in), 256);
  // Entry i is grey i, so the grey values computed below serve directly as pixel indices.
  for (int i = 0; i < 256; ++i) {
    auto v = static_cast<uint8_t>(i);
    setTableEntry(out, i, {v, v, v});
  }
  DibView view(out);
  for (int y = 0; y < in.height(); ++y) {
    uint8_t* row = source.data() + in.rowOffset(y);
    uint8_t* dst = out.data() + view.rowOffset(y);
    for (int x = 0; x < in.width(); ++x) {
      if (in.bits() == 24) {
        uint8_t* p = row + 3 * x;
        // The weights add up to 100, so the result stays within 255; pure red gives 255 x 30 / 100
        // = 76.
        auto g = static_cast<uint8_t>((p[0] * 11 + p[2] * 30 + p[1] * 59) / 100);
        p[0] = p[1] = p[2] = g;
        dst[x] = g;
      } else {
        RgbColor c = in.tableColour(source, row[x]);
        // Here the source keeps its pixels and table; only the copy is grey.
        dst[x] = static_cast<uint8_t>((c.green * 59 + c.red * 30 + c.blue * 11) / 100);
      }
    }
  }
  return out;
}
