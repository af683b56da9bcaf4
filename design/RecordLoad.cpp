// Loading the current record into a design: bar codes translated for their
// data, picture files read, the record's photo found, converted to the
// database's photo format when it was found in another one, and given the
// rectangle's picture effects; texts expanded and multi-bitmaps chosen for
// the record. What is loaded goes into a loaded badge; the design stays as
// it is.
#include "design/BadgeRecord.h"
#include "design/Card.h"
#include "design/LoadedBadge.h"
#include "foundation/TextFill.h"
#include "platform/framework/Resources.h"
#include "design/DisplayZoom.h"
#include "foundation/Filename.h"
#include "photo/DrawImage.h"
#include "photo/PhotoCodec.h"
#include "photo/PhotoReadAhead.h"
#include "platform/win/FileSystem.h"
#include "resources/Ids.h"

#include <atomic>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace {

using ids::str::kErrorHeader;
using ids::str::kWarningHeader;
using ids::str::kClosestPhotoMatch;
using ids::str::kUnableToDisplay;
using ids::help::kBarcodeDoesNotFit;
constexpr std::size_t kLongestMessage = 200;

zString upperCase(zString text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Puts a file written in the private temporary folder at its place; the
// place never holds a partly written file.
bool moveIntoPlace(const zString& written, const zString& target) {
  namespace fs = std::filesystem;
  const fs::path from = win::nativePath(written), to = win::nativePath(target);
  std::error_code error;
  fs::rename(from, to, error);
  if (!error) return true;
  // Another file system: copied beside the target first, then renamed.
  const fs::path beside = to.parent_path() / ("." + to.filename().string() + ".part");
  bool moved = fs::copy_file(from, beside, fs::copy_options::overwrite_existing, error) && !error;
  if (moved) {
    fs::rename(beside, to, error);
    moved = !error;
  }
  if (!moved) fs::remove(beside, error);
  fs::remove(from, error);
  return moved;
}

// Writes the photo in the database's type at `photoBase` + its extension,
// through a private temporary file. Type 3 writes nothing. `why` says why
// the coder could not write it.
bool writeConvertedPhoto(DibImage& photo, const zString& photoBase, int type, PhotoProblem& why) {
  if (type == PhotoCodec::kFractal) return false;
  Filename temp;
  if (!temp.makeTempName()) return false;
  temp.setExtension(PhotoCodec::extension(type));
  temp.makeUniqueName();
  const zString tempBase = temp.folder() + temp.name();
  PhotoCodec codec(false);
  if (codec.savePhoto(photo, tempBase, type) != 0) {
    why = codec.problem();
    win::deleteFile(tempBase + PhotoCodec::extension(type));
    return false;
  }
  return moveIntoPlace(tempBase + PhotoCodec::extension(type), photoBase + PhotoCodec::extension(type));
}

// Keeps the zoom of a display at 100 % for a scope: bar codes are sized as
// they are really drawn.
class FullZoomScope {
 public:
  explicit FullZoomScope(zDisplay& display) : zoom_(zoomDeviceOf(display)), saved_(zoom_.zoom()) {
    zoom_.setZoom(ZoomDisplay::kNoZoom);
  }
  ~FullZoomScope() { zoom_.setZoom(saved_); }
  FullZoomScope(const FullZoomScope&) = delete;
  FullZoomScope& operator=(const FullZoomScope&) = delete;

 private:
  ZoomDisplay zoom_;
  int32_t saved_;
};

}  // namespace

// ---- the loaded badge ------------------------------------------------------

void noteProblem(std::vector<LoadMessage>& messages, const PhotoProblem& problem) {
  PhotoProblem::Message box = problem.message();
  if (box.headerId != 0) messages.push_back({box.headerId, std::move(box.text), box.helpId, box.style});
}

void LoadedRectangle::setPicture(std::unique_ptr<DibImage> loaded) {
  picture = std::move(loaded);
  bitmap = picture ? std::make_unique<DisplayBitmap>(toDisplayBitmap(*picture)) : nullptr;
}

const LoadedRectangle* LoadedBadge::of(const DataRectangle& rect) const {
  const auto found = parts_.find(rect.identity());
  return found == parts_.end() ? nullptr : &found->second;
}

LoadedRectangle& LoadedBadge::partOf(const DataRectangle& rect) { return parts_[rect.identity()]; }

uint64_t DataRectangle::nextIdentity() {
  static std::atomic<uint64_t> next{1};
  return next++;
}

LoadedBadge loadBadge(const Card& card, int32_t side, BadgeRecord* record, zDisplay& display,
                      zDisplay* pictureDisplay) {
  LoadedBadge loaded(side);
  if (const DataRectangle* background = loaded.side ? card.back : card.front)
    background->loadRecordData(loaded, record, display, pictureDisplay);
  for (const DataRectangle* r : card.rectangles) r->loadRecordData(loaded, record, display, pictureDisplay);
  return loaded;
}

LoadedBadge loadFieldNames(const Card& card, int32_t side, BadgeRecord* record) {
  LoadedBadge loaded(side);
  for (const DataRectangle* r : card.rectangles) {
    if (r->side != loaded.side) continue;
    if (r->kind == kKindText || r->kind == kKindBarcode)
      loaded.partOf(*r).text = record ? record->fieldAliasText(r->mergeText) : r->mergeText;
    else if (r->kind == kKindPhoto && record)
      loaded.partOf(*r).text = record->photoHolderName(static_cast<int>(r->photoKey));
  }
  return loaded;
}

// ---- one rectangle -----------------------------------------------------------

zString DataRectangle::expandedMergeText(BadgeRecord* record) const {
  return record ? record->expandMergeText(mergeText) : mergeText;
}

void DataRectangle::loadRecordData(LoadedBadge& loaded, BadgeRecord* record, zDisplay& display,
                                   zDisplay* pictureDisplay) const {
  if (side != loaded.side) return;
  const bool messages = display.kind() == zDisplay::kWindow;
  zDisplay& reader = pictureDisplay ? *pictureDisplay : display;
  switch (kind) {
    case kKindText:
      loaded.partOf(*this).text = expandedMergeText(record);
      break;
    case kKindBarcode:
      loadBarcode(loaded, record, display, messages);
      break;
    case kKindBackground:
    case kKindBitmap:
      loaded.partOf(*this).file = readPictureFile(bitmapPath, reader, messages ? &loaded.messages : nullptr);
      break;
    case kKindMultiBitmap: {
      // The file chosen for this record.
      LoadedRectangle& part = loaded.partOf(*this);
      part.text = expandedMergeText(record);
      part.file = readPictureFile(multiFile(multiIndex(part.text)), reader, messages ? &loaded.messages : nullptr);
      break;
    }
    case kKindPhoto:
      loadPhoto(loaded, record, display, messages);
      break;
    default:
      break;
  }
}

void DataRectangle::loadBarcode(LoadedBadge& loaded, BadgeRecord* record, zDisplay& display, bool messages) const {
  LoadedRectangle& part = loaded.partOf(*this);
  auto& painter = part.barcode;
  painter = std::make_unique<BarcodePainter>(&barcode, &display);
  painter->upsideDown = upsideDown;
  FullZoomScope fullZoom(display);
  part.text = expandedMergeText(record);
  const zString& text = part.text;
  painter->translate(&display, text, *this);
  const int32_t error = painter->error;
  if (error == kBarcodeOk) return;
  if (error == kBarcodeFontMissing) {
    if (messages) loaded.messages.push_back({kErrorHeader, fw::loadString(ids::str::kBarcodeFontMissing), 0});
    return;
  }
  if (messages) {
    if (error == kBarcodeTooSmall) {
      loaded.messages.push_back({kErrorHeader, fw::loadString(ids::str::kBarcodeTooSmall), kBarcodeDoesNotFit});
    } else {
      const zString pattern = fw::loadString(kUnableToDisplay);
      const zString face = painter->faceName;
      zString shown = text;
      const std::size_t room = pattern.size() + face.size() < kLongestMessage
                                   ? kLongestMessage - pattern.size() - face.size()
                                   : 0;
      if (shown.size() > room) {
        shown.resize(room);
        for (std::size_t i = room >= 3 ? room - 3 : 0; i < room; ++i) shown[i] = '.';
      }
      loaded.messages.push_back({error, fillText(pattern, {shown, face}), kBarcodeDoesNotFit});
    }
  }
  // Nothing is drawn for data the bar code cannot show.
  painter->translate(&display, zString(), *this);
}

zString DataRectangle::photoBase(BadgeRecord* record) const {
  if (!record || !record->hasCurrentRecord()) return {};
  const zString stored = record->photoBaseName();
  // A signature name names no photograph.
  if (stored.empty() || upperCase(stored).find(".SIG") != zString::npos) return {};

  // Long photo names keep their own folder for the first holder.
  const Filename storedName(stored);
  Filename photo;
  if (photoKey == 0 && !storedName.folderPart().empty())
    photo.setFolder(storedName.folder());
  else
    photo.setFolder(record->photoKeyFolder(static_cast<int>(photoKey)));
  photo.setName(storedName.name());
  return photo.folder() + photo.name();
}

void DataRectangle::readAheadPhoto(PhotoReadAhead& readAhead, int32_t shownSide, BadgeRecord* record) const {
  if (kind != kKindPhoto || side != shownSide) return;
  const zString base = photoBase(record);
  if (base.empty()) return;
  const int type = record->compressionType();
  readAhead.start(base + PhotoCodec::extension(type), type);
}

void DataRectangle::loadPhoto(LoadedBadge& loaded, BadgeRecord* record, zDisplay& display, bool messages) const {
  LoadedRectangle& part = loaded.partOf(*this);
  part.setPicture(nullptr);
  part.picturePath.clear();
  const zString base = photoBase(record);
  if (base.empty()) return;
  auto pathFor = [&](const char* extension) { return base + extension; };

  const int type = record->compressionType();
  PhotoCodec codec(PhotoCodec::showProgress());
  std::unique_ptr<DibImage> found;
  // Each file found but refused is told.
  auto read = [&](const char* extension, int asType) {
    const bool loadedOne = codec.loadPhoto(pathFor(extension), asType, found, &display) == 0 && found;
    if (messages) noteProblem(loaded.messages, codec.problem());
    return loadedOne;
  };
  const bool exact = read(PhotoCodec::extension(type), type);
  bool convert = !exact;
  if (!found) {
    if (type == PhotoCodec::kUncompressed) read(".BMP", 0) || read(".DIB", 0);
    for (int t = PhotoCodec::kUncompressed; !found && t <= PhotoCodec::kPng; ++t) read(PhotoCodec::extension(t), t);
    if (!found && convert) read(".BMP", 0) || read(".DIB", 0);
    if (!found) return;
  }
  if (convert) {
    // The file found in the other format stays where it is.
    PhotoProblem notWritten;
    writeConvertedPhoto(*found, base, type, notWritten);
    if (messages) {
      noteProblem(loaded.messages, notWritten);
      loaded.messages.push_back({kWarningHeader, fw::loadString(kClosestPhotoMatch), 0});
    }
  }
  part.picturePath = pathFor(PhotoCodec::extension(type));
  if (backdropTolerance != -1)
    found->replaceBackground(replacementColour.red, replacementColour.green, replacementColour.blue,
                             backdropTolerance);
  if (upsideDown) found->flip(false, true);
  if (greyWash != -1) found->greyWash(greyWash);
  part.setPicture(std::move(found));
}
