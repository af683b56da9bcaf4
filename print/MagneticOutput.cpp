/*
 * Turns the magnetic settings and the current record's merge texts into track strings and sends
 * them to a printer display. encode has buildTrack expand, fill, check and frame each track before
 * it sends anything, so a refused track leaves the printer untouched. The settings then choose
 * between one combined string and separate pieces, and between passthrough bytes and printed text.
 * A refusal carries the data and position from which its message is made.
 */
#include "print/MagneticOutput.h"

#include "database/MergeTexts.h"
#include "foundation/ResourceString.h"
#include "foundation/TextFill.h"
#include "platform/framework/PictureFormat.h"
#include "platform/framework/Resources.h"
#include "platform/framework/display/Display.h"
#include "resources/Ids.h"

#include <array>
#include <cctype>
#include <cstdio>

namespace {

using ids::str::kInvalidTrackData, ids::str::kEmptyTrackData;

// The first character of `text` that the picture does not take: the
// shortest prefix the formatter refuses, less one.
int firstMisfit(const fw::PictureFormat& picture, const zString& text) {
  // With a digits-only mask, "12A4" is first refused at the prefix "12A", k = 3, so the answer is
  // 2. When no prefix is refused, the answer is the text's length.
  for (size_t k = 1; k <= text.size(); ++k)
    if (picture.fit(text.substr(0, k)).state == fw::PictureFormat::State::Invalid) return static_cast<int>(k - 1);
  return static_cast<int>(text.size());
}

}  // namespace

zString MagneticRefusal::text() const {
  const zString number = std::to_string(track + 1);
  if (data.empty()) return fillText(fw::loadString(kEmptyTrackData), {number});
  // The position is capped so that both substr calls stay within the data. "12A4" with position 2
  // is shown as "12" and "A4".
  const size_t cut = std::min(static_cast<size_t>(errorPosition), data.size());
  return fillText(fw::loadString(kInvalidTrackData), {number, data.substr(0, cut), data.substr(cut)});
}

// Both arguments are held by reference and must outlive this object.
MagneticOutput::MagneticOutput(const MagneticData& settings, const MergeTexts& merge)
    : settings_(settings), merge_(merge) {}

std::optional<zString> MagneticOutput::buildTrack(int track, zString& data, int& errorPosition) const {
  const MagneticTrack& t = settings_.tracks.at(static_cast<size_t>(track));
  data.clear();
  if (!t.enabled || t.assignedText.empty()) return zString{};
  zString text = merge_.expandMergeText(t.assignedText);
  // Merge text is assigned but expands to nothing for this record: an error, unlike a track
  // without assigned text. data stays empty, which tells the two kinds of refusal apart.
  if (text.empty()) return std::nullopt;
  // Filling goes on the left: "123" with a total length of 8 and the fill character '0' becomes
  // "00000123".
  if (!t.fillCharacter.empty() && text.size() < t.totalLength)
    text.insert(0, t.totalLength - text.size(), t.fillCharacter[0]);
  // Runs after the filling, so a letter used as fill character is raised too. The cast matters
  // because toupper is undefined for negative char values.
  if (track == 0)
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  // A text longer than the total length is not cut. The picture allows only the total length, so
  // 12 characters against a total of 10 are refused below.
  const uint32_t n = t.totalLength != 0 ? std::min<uint32_t>(t.totalLength, static_cast<uint32_t>(text.size()))
                                        : static_cast<uint32_t>(text.size());
  // A total length of 0 means no filling, not "any length": the track's
  // maximum still holds.
  const uint32_t allowed = t.maximumLength != 0 ? std::min(n, t.maximumLength) : n;
  const fw::PictureFormat picture(t.characterMask + "(" + std::to_string(allowed) + ")");
  const fw::PictureFormat::Result fit = picture.fit(text);
  // The formatter may accept a text by changing it; a changed text is refused as well, so the
  // track carries exactly the merged data.
  if (fit.state != fw::PictureFormat::State::Acceptable || fit.text != text) {
    errorPosition = firstMisfit(picture, text);
    data = text;
    return std::nullopt;
  }
  char head[64];
  std::snprintf(head, sizeof head, "%d", track + 1);
  return settings_.prefix + head + t.startSentinel + text + t.endSentinel;
}

void MagneticOutput::sendPassthrough(zDisplay& display, const zString& text) {
  if (text.empty()) return;
  auto* printer = dynamic_cast<PrinterDisplay*>(&display);
  if (!printer) return;
  const size_t length = text.size();
  zString buffer;
  // The low byte goes first: a length of 300 is sent as 0x2C, 0x01.
  buffer += static_cast<char>(length & 0xFF);
  buffer += static_cast<char>((length >> 8) & 0xFF);
  buffer += text;
  printer->passthrough(buffer);
}

void MagneticOutput::printText(zDisplay& display, int32_t x, int32_t y, const zString& text) const {
  DisplayLock lock(display);
  display.textOut(x, y, text);
}

std::optional<MagneticRefusal> MagneticOutput::encode(zDisplay& display, bool encodeOnly) const {
  if (display.kind() != zDisplay::kPrinter) return std::nullopt;
  ResourceStringCache::Scope strings;
  const zString& startText = encodeOnly ? settings_.encodeOnlyStartText : settings_.startText;
  const zString& endText = encodeOnly ? settings_.encodeOnlyEndText : settings_.endText;

  zString whole = startText;
  std::array<zString, MagneticData::kTracks> tracks;
  bool hasData = false;
  for (int t = 0; t < MagneticData::kTracks; ++t) {
    zString data;
    int position = 0;
    const std::optional<zString> track = buildTrack(t, data, position);
    // Leaving here is harmless to the printer, as the sending starts only after the last track is
    // built.
    if (!track) return MagneticRefusal{t, data, position};
    tracks[static_cast<size_t>(t)] = *track;
    if (!track->empty()) {
      whole += *track;
      hasData = true;
    }
  }
  whole += endText;
  // Without data on any track, the start and end texts are not sent either. The caller sees the
  // same answer as after a successful encoding.
  if (!hasData) return std::nullopt;

  if (settings_.lineMode == 0) {
    if (settings_.passthrough)
      sendPassthrough(display, whole);
    else
      printText(display, 0, 0, whole);
    return std::nullopt;
  }
  if (settings_.passthrough) {
    sendPassthrough(display, startText);
    // Empty pieces drop out in sendPassthrough, so unused tracks need no test here.
    for (const zString& track : tracks) sendPassthrough(display, track);
    sendPassthrough(display, endText);
    return std::nullopt;
  }
  int32_t y = 50;
  if (!startText.empty()) {
    printText(display, 50, y, startText);
    y = 90;
  }
  // An empty track still takes its 40 units, which keeps the later tracks in place. With a start
  // text the rows stand at 90, 130 and 170 and the end text at 210; without one everything moves
  // up by 40.
  for (const zString& track : tracks) {
    printText(display, 50, y, track);
    y += 40;
  }
  if (!encodeOnly) {
    if (!settings_.endText.empty()) printText(display, 50, y, settings_.endText);
  } else {
    if (!settings_.encodeOnlyEndText.empty()) printText(display, 50, y, settings_.encodeOnlyEndText);
    constexpr std::array<int32_t, 3> kExtraLineY{30, 40, 50};
    for (size_t i = 0; i < settings_.extraLines.size(); ++i)
      if (!settings_.extraLines[i].empty()) printText(display, 50, kExtraLineY[i], settings_.extraLines[i]);
  }
  return std::nullopt;
}
