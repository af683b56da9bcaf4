/*
 * Loads, saves and converts stored photos, choosing the reader or coder by the photo type and,
 * when loading, by the file's extension. Methods that return int answer 0 for success and 1 for
 * failure, and problem_ holds the reason where there is something to tell the user; message()
 * turns it into text. Loading of run-length photos passes through a private temporary file, while
 * JPEG saving codes straight from memory. convertFile chains loadPhoto and savePhoto, and
 * convertPhotos runs it over a list, stopping at the first failure.
 */
#include "photo/PhotoCodec.h"

#include "foundation/Filename.h"
#include "foundation/ProgressBox.h"
#include "foundation/TextFill.h"
#include "platform/framework/Resources.h"
#include "platform/win/FileSystem.h"
#include "photo/PhotoFile.h"
#include "photo/PhotoReadAhead.h"
#include "photo/PictureFileIo.h"
#include "photo/SplayCoder.h"
#include "resources/Ids.h"

#include <algorithm>
#include <cctype>

namespace {

using ids::str::kNotABitmap, ids::str::kOutputWriteError, ids::str::kChangingCompression,
    ids::str::kConvertingPhotograph;

// Shared by every PhotoCodec: constructing one sets the flag for the others as well, and loadPhoto
// and convertFile can switch it off until it is set again.
bool showProgressFlag = true;

using picture_io::File;

std::string upper(std::string text) {
  // The parameter is unsigned because toupper is undefined for negative values, which a plain char
  // may hold for non-ASCII letters.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// The extension of a file name (".pcx"), upper-cased; empty without one.
std::string extensionOf(const std::string& path) { return upper(Filename(path).extension()); }

// The path with its extension replaced (or added; removed when empty).
std::string withExtension(const std::string& path, const std::string& extension) {
  Filename name(path);
  name.setExtension(extension);
  return name.fullPath();
}

// A new name in the user's private temporary folder with the extension; no
// other file of that folder has it.
std::string makePhotoTempName(const std::string& extension) {
  Filename temp;
  if (!temp.makeTempName()) return {};
  // Changing the extension makes a different name that may already be taken, so uniqueness is
  // settled after it.
  temp.setExtension(extension);
  temp.makeUniqueName();
  return temp.fullPath();
}

void removeFile(const std::string& path) { removeProgramFile(path); }

}  // namespace

PhotoProblem::Message PhotoProblem::message() const {
  switch (reason) {
    case kNone: return {};
    case kPictureRefused:
      if (picture.reason == PictureRefusal::kUnopenable || picture.reason == PictureRefusal::kCompression)
        return {ids::str::kCantOpenFile, picture.file, 0, MessageStyle::kPlainOk};
      // Memory cannot hold it, whatever its type.
      if (picture.reason == PictureRefusal::kTooLarge)
        return {kErrorHeader, pictureTooLargeText(picture.width, picture.height), 0, MessageStyle::kWarningOk};
      // Other refusals, such as a damaged file, give an empty message.
      return {};
    case kJpegUnreadable: {
      // For a picture that is too large the reader supplies only the sides; otherwise `detail`
      // carries libjpeg's own text.
      const std::string why = picture.reason == PictureRefusal::kTooLarge
                                  ? pictureTooLargeText(picture.width, picture.height)
                                  : picture.detail;
      return {kErrorHeader, fw::loadString(ids::str::kUnableToDecompressJpeg) + "  " + why, ids::help::kReadingJpeg,
              MessageStyle::kWarningOk};
    }
    case kJpegUnwritable:
      return {kErrorHeader, fw::loadString(ids::str::kUnableToCompressJpeg) + "  " + detail, ids::help::kWritingJpeg,
              MessageStyle::kWarningOk};
  }
  return {};
}

const char* PhotoCodec::extension(int type) {
  static const char* const kExtensions[] = {".PCX", ".PC_", ".JPG", ".FIF", ".PNG"};
  // Types outside the table give an empty string.
  return type >= 0 && type <= 4 ? kExtensions[type] : "";
}

PhotoCodec::PhotoCodec(bool showProgress) { showProgressFlag = showProgress; }

bool PhotoCodec::showProgress() { return showProgressFlag; }
void PhotoCodec::setShowProgress(bool show) { showProgressFlag = show; }

int PhotoCodec::loadPhoto(const std::string& photoFile, int type, std::unique_ptr<DibImage>& out,
                          const zDisplay* display) {
  out.reset();
  problem_ = {};
  // Anything but a window gets no progress box.
  if (display && display->kind() != zDisplay::kWindow) showProgressFlag = false;
  // Stored names come from Windows: the file is found without regard to case.
  Filename located(photoFile);
  // A missing file answers 1 with problem_ empty, so there is no message for it.
  if (!located.locateExisting()) return 1;
  const std::string path = located.fullPath();
  const auto attributes = win::fileAttributes(path);
  if (!attributes || !attributes->regular) return 1;
  const std::string ext = extensionOf(path);

  // A reader can refuse a file that exists: only a picture counts as loaded.
  auto answer = [&out](std::unique_ptr<DibImage> picture) {
    if (!picture || picture->isNull()) return 1;
    out = std::move(picture);
    return 0;
  };
  // Asked with the name as the caller gave it, not the located path. A picture handed over here
  // saves the decoding below, but still has to pass the empty test in `answer`.
  if (std::unique_ptr<DibImage> readAhead = PhotoReadAhead::take(photoFile, type)) return answer(std::move(readAhead));
  switch (type) {
    case kUncompressed:
      if (ext == ".PCX") return answer(loadPictureFile(path, DibImage::kPcx));
      if (ext == ".BMP" || ext == ".DIB") return answer(loadPictureFile(path, DibImage::kBmp));
      return 1;
    case kRle: {
      // Decoded into a private file, never beside the photo.
      const bool pcx = ext == ".PC_";
      if (!pcx && ext != ".BM_" && ext != ".DI_") return 1;
      std::string decoded = makePhotoTempName(pcx ? ".PCX" : ".BMP");
      if (decoded.empty()) return 1;
      int result = SplayCoder(showProgressFlag).decode(path, decoded);
      std::unique_ptr<DibImage> picture;
      if (result == 0) picture = loadPictureFile(decoded, pcx ? DibImage::kPcx : DibImage::kBmp);
      // Runs after a failed decoding too, and only once the picture is in memory.
      removeFile(decoded);
      return result == 0 ? answer(std::move(picture)) : 1;
    }
    case kJpeg:
      // decompressJpeg fills `out` and problem_ itself, so its result does not go through
      // `answer`.
      return ext == ".JPG" ? decompressJpeg(path, out) : 1;
    case kPng:
      return ext == ".PNG" ? answer(loadPictureFile(path, DibImage::kPng)) : 1;
    default:
      return 1;
  }
}

// Leaves problem_ and the progress flag alone and opens no progress box; every failure is just an
// empty block. Run-length photos are not handled and come back empty as well.
DibBlock PhotoCodec::readQuietly(const std::string& photoFile, int type) {
  const std::optional<std::string> native = win::findExistingPath(photoFile);
  if (!native) return {};
  const std::string ext = extensionOf(*native);
  File file(openPlainFileForReading(*native));
  if (!file) return {};
  PictureRefusal why;
  DibBlock block;
  switch (type) {
    case kUncompressed:
      if (ext == ".PCX") block = readPcxFile(file.get(), &why);
      else if (ext == ".BMP" || ext == ".DIB") block = readBmpFile(file.get(), &why);
      break;
    case kJpeg:
      if (ext == ".JPG") block = readJpegFile(file.get(), &why);
      break;
    case kPng:
      if (ext == ".PNG") block = readPngFile(file.get(), &why);
      break;
    default:
      break;
  }
  if (why.reason != PictureRefusal::kNone) block.clear();
  return block;
}

std::unique_ptr<DibImage> PhotoCodec::loadPictureFile(const std::string& path, int type) {
  PictureRefusal why;
  auto picture = std::make_unique<DibImage>(path, type, &why);
  // A PNG file that cannot be opened reports no reason, so callers must also test the picture for
  // being empty.
  if (why.reason != PictureRefusal::kNone) problem_ = {PhotoProblem::kPictureRefused, std::move(why), {}};
  return picture;
}

int PhotoCodec::decompressJpeg(const std::string& path, std::unique_ptr<DibImage>& out) {
  out.reset();
  problem_ = {};
  File file(openProgramFile(path, "rb"));
  // Failing to open leaves problem_ empty; only a refusal by the reader is reported.
  if (!file) return 1;
  PictureRefusal why;
  DibBlock block = readJpegFile(file.get(), &why, showProgressFlag);
  if (block.empty()) {
    problem_ = {PhotoProblem::kJpegUnreadable, std::move(why), {}};
    return 1;
  }
  out = std::make_unique<DibImage>(std::move(block));
  return 0;
}

int PhotoCodec::compressFile(const std::string& tempFile, const std::string& target, int method) {
  problem_ = {};
  std::string ext = method == kJpegMethod ? std::string(".JPG") : Filename(tempFile).extension();
  // A ".PCX" file becomes ".PC_" and a ".BMP" file ".BM_", the extensions by which loadPhoto tells
  // what the decoded file holds.
  if (method == kSplayMethod && !ext.empty()) ext.back() = '_';
  return compressInto(tempFile, withExtension(target, ext), method);
}

// Takes over the temporary file: it is deleted whether coding succeeds or not, even for an unknown
// method, so a caller cannot try again with it.
int PhotoCodec::compressInto(const std::string& tempFile, const std::string& target, int method) {
  int result = 1;
  if (method == kSplayMethod) {
    // A failed coding leaves the target as it was.
    result = SplayCoder(showProgressFlag).encode(tempFile, target);
  } else if (method == kJpegMethod) {
    result = compressJpeg(tempFile, target);
  }
  removeFile(tempFile);
  return result;
}

int PhotoCodec::compressJpeg(const std::string& bmpFile, const std::string& target) {
  File source(openProgramFile(bmpFile, "rb"));
  if (!source) return 1;
  DibImage picture(readBmpFile(source.get()));
  // The picture is in memory by now; the file is closed before compressInto deletes it. A refused
  // bitmap goes on as an empty picture, for which compressPicture sets the message.
  source.reset();
  return compressPicture(picture, target);
}

int PhotoCodec::compressPicture(const DibImage& picture, const std::string& target) {
  picture_io::PictureOutput output(target);
  if (!output.file()) return 1;
  std::string message;
  DibBlock wide;
  // A 24-bit picture is coded from its own block without a copy; `wide` is declared out here so
  // that a converted one outlives the coding.
  const DibBlock* rows = &picture.block();
  if (picture.isNull()) {
    message = fw::loadString(kNotABitmap);
  } else if (picture.bits() != 24) {
    wide = convertTo24(picture.block());
    rows = &wide;
  }
  bool ok = !picture.isNull() && writeJpegFile(*rows, output.file(), message, showProgressFlag);
  // finish() stands first in the condition so that it runs after a failed coding too. When only
  // finishing fails, the coder left no message and the write error is reported.
  if (output.finish(ok) != 1 && ok) {
    ok = false;
    message = fw::loadString(kOutputWriteError);
  }
  if (!ok) {
    problem_ = {PhotoProblem::kJpegUnwritable, {}, message};
    return 1;
  }
  return 0;
}

// `targetBase` is a path without extension. The savers of DibImage answer 1 for success, which is
// turned round here.
int PhotoCodec::savePhoto(DibImage& picture, const std::string& targetBase, int type) {
  problem_ = {};
  switch (type) {
    case kUncompressed:
      return picture.savePcx(targetBase + extension(kUncompressed), false) == 1 ? 0 : 1;
    case kRle: {
      std::string temp = makePhotoTempName(".PCX");
      if (temp.empty() || picture.savePcx(temp, false) != 1) return 1;
      // From here the temporary file belongs to compressInto, which deletes it.
      return compressInto(temp, targetBase + extension(kRle), kSplayMethod);
    }
    case kJpeg:
      // The picture's rows go to the coder directly: the same file as coding
      // a temporary 24-bit bitmap of it, without writing and reading one.
      return compressPicture(picture, targetBase + extension(kJpeg));
    case kPng:
      return picture.savePng(targetBase + extension(kPng)) == 1 ? 0 : 1;
    default:
      return 1;
  }
}

int PhotoCodec::convertFile(const std::string& photoFile, int from, int to) {
  showProgressFlag = false;
  std::unique_ptr<DibImage> picture;
  if (loadPhoto(photoFile, from, picture) != 0) return 1;
  const std::string base = withExtension(photoFile, "");
  if (savePhoto(*picture, base, to) != 0) return 1;
  // The original goes only after the new file has been saved. If both have the same name, the save
  // has already replaced the photo, and deleting it would lose the result.
  if (base + extension(to) != photoFile) removeFile(photoFile);
  return 0;
}

std::vector<std::string> findPhotoFiles(const std::string& folder, const std::string& extension) {
  std::vector<std::string> found;
  Filename pattern;
  pattern.setFolder(folder);
  pattern.setName("*");
  pattern.setExtension(extension);
  // The list is complete before it is returned, so converting its files cannot disturb the search.
  for (int r = pattern.findFirstDeep(); r == 0; r = pattern.findNextDeep()) found.push_back(pattern.fullPath());
  return found;
}

std::vector<std::string> PhotoCodec::photosOfType(const std::string& photoFolder, int type) {
  std::vector<std::string> files = findPhotoFiles(photoFolder, extension(type));
  // loadPhoto accepts these two extensions as uncompressed photos besides the type's own.
  if (type == kUncompressed)
    for (const char* other : {".BMP", ".DIB"}) {
      std::vector<std::string> more = findPhotoFiles(photoFolder, other);
      files.insert(files.end(), more.begin(), more.end());
    }
  return files;
}

// Files converted before a failure stay converted, and problem_ describes the one that failed.
int PhotoCodec::convertPhotos(const std::vector<std::string>& files, int from, int to, const StatusText& statusText) {
  problem_ = {};
  std::unique_ptr<ProgressBox> box = openProgressBox(kChangingCompression);
  Filename::LookupScope lookups;  // the photo folders are listed once
  const std::size_t count = files.size();
  for (std::size_t k = 1; k <= count; ++k) {
    // The box appears only once the work is slow; till then the status text tells.
    if (!box->shown() && statusText)
      statusText(fillText(fw::loadString(kConvertingPhotograph), {std::to_string(k), std::to_string(count)}));
    if (convertFile(files[k - 1], from, to) != 0) return 1;
    // Three files show 33, 66 and 100. An empty list never gets here, so `count` is not 0.
    box->setPercent(static_cast<int>(k * 100 / count));
  }
  return 0;
}
