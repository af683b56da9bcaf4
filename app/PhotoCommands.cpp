/*
 * Gives the current badge record a photo from a video board, scanner, camera or picture file. The
 * installed commands all end in capturePhoto, which settles the file name, asks for the photo
 * holder, works out the picture size, runs the matching capture dialog and only then writes the
 * name to the record. Leaving either dialog unaccepted ends the command with the record unchanged.
 * A PhotoCapture carries the target file through these steps, and its newNameMade flag decides
 * whether the record is written at all.
 */
#include "app/PhotoCommands.h"

#include "app/ActivityLog.h"
#include "app/ActivityLogDatabase.h"
#include "app/MainFrame.h"
#include "database/dbData.h"
#include "foundation/MessageDialog.h"
#include "platform/framework/Resources.h"
#include "foundation/ResourceString.h"
#include "foundation/TextFill.h"
#include "app/Settings.h"
#include "windows/capture/BitmapFileCaptureDialog.h"
#include "windows/capture/CaptureSettings.h"
#include "windows/capture/PhotoNamesDialog.h"
#include "windows/capture/TwainCaptureDialog.h"
#include "windows/capture/VfwCaptureDialog.h"
#include "windows/capture/VideoBoardCaptureDialog.h"
#include "platform/mci/VideoBoard.h"
#include "platform/win/FileSystem.h"
#include "resources/Ids.h"

#include <QApplication>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>

namespace {
using ids::str::kErrorHeader, ids::str::kPhotoNameHasFolder, ids::str::kPhotoNameNotCounted, ids::str::kNoVideoBoard;
const QSize kCaptureLayout(640, 480);
const QSize kDefaultPhotoArea(300, 375);

zString upper(zString text) {
  // toupper is undefined for negative values, so bytes above 127 must go through unsigned char
  // first.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

void tellError(int messageId, const zString& filling = {}) {
  ResourceStringCache::Scope scope;
  zString message = ResourceStringCache::text(messageId);
  if (!filling.empty()) message = fillText(message, {filling});
  showMessageText(ResourceStringCache::text(kErrorHeader), message, 0, MessageStyle::kWarningOk);
}

// Compares whole path parts, so "../A.JPG" is caught while a name such as "A..B.JPG" is not.
bool hasParentStep(const zString& value) {
  const std::filesystem::path path(win::nativePath(value));
  return std::any_of(path.begin(), path.end(), [](const std::filesystem::path& part) { return part == ".."; });
}

// Whether a stored long photo name names a file in the photo folder or one
// of its holder sub-folders.
bool insideFolder(const zString& file, const Filename& folder) {
  const std::filesystem::path root = std::filesystem::path(win::nativePath(folder.folder(false))).lexically_normal();
  const std::filesystem::path place = std::filesystem::path(win::nativePath(file)).parent_path().lexically_normal();
  // Works on the path text alone, without touching the disk. For the folder /p, /p/A.JPG gives "."
  // and /p/1/A.JPG gives "1", both accepted; /p/1/2/A.JPG gives two parts and /q/A.JPG starts with
  // "..", both refused. An empty result means the paths cannot be related, for instance one
  // absolute and one relative.
  const std::filesystem::path relative = place.lexically_relative(root);
  if (relative.empty() || *relative.begin() == "..") return false;
  return relative == "." || std::distance(relative.begin(), relative.end()) == 1;
}

// Tied to a scope so that every return, the error ones included, takes the wait cursor off again.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The log reads the record from the open database while it is told of the
// change.
struct LogOfDatabase {
  // Lends the log a source that lives inside this object, so the destructor must put the former
  // source back before the object goes. A null log is allowed and makes both steps do nothing.
  LogOfDatabase(ActivityLog* log, const dbData& database) : log(log), source(database) {
    if (log) {
      before = log->database();
      log->setDatabase(&source);
    }
  }
  ~LogOfDatabase() {
    if (log) log->setDatabase(before);
  }
  ActivityLog* log;
  DbDataLogSource source;
  const ActivityLogDatabase* before = nullptr;
};

enum class Source { kVideoBoard, kScanner, kCamera, kPictureFile };

void capturePhoto(MainFrame& frame, Source source) {
  dbData& database = frame.database();
  PhotoCapture capture;
  // Comes before any dialog, so a record whose stored name is refused costs the user no capture.
  if (!preparePhotoName(database, capture)) return;

  zString twainSource;
  int32_t key = 0;
  {
    PhotoHolderDialog holders(&frame, database.descriptor());
    if (!holders.accepted()) return;
    // A negative key counts as holder 0. The key picks both the target folder and the rectangle
    // that sets the picture size.
    key = std::max(0, holders.selectedKey());
    twainSource = holders.selectedSource().value_or(zString());
  }
  capture.target.setFolder(photoKeyFolder(capture.target, key));
  const QSize area = photoArea(database, key);

  std::unique_ptr<CaptureDialog> dialog;
  if (source == Source::kScanner) {
    Twain* twain = frame.twain();
    if (!twain) return;
    // The scanner and a video board do not share the capture road.
    frame.setVideoBoard(nullptr);
    dialog = std::make_unique<TwainCaptureDialog>(&frame, kCaptureLayout, capture.target, database.descriptor().options().compressionType,
                                                  area, *twain, twainSource, true);
  } else if (source == Source::kCamera) {
    dialog = std::make_unique<VfwCaptureDialog>(&frame, kCaptureLayout, capture.target, database.descriptor().options().compressionType,
                                                area, true);
  } else if (source == Source::kVideoBoard) {
    dialog = std::make_unique<VideoBoardCaptureDialog>(&frame, kCaptureLayout, capture.target,
                                                       database.descriptor().options().compressionType, area, frame.videoBoard(), true);
  } else {
    dialog = std::make_unique<BitmapFileCaptureDialog>(&frame, kCaptureLayout, capture.target,
                                                       database.descriptor().options().compressionType, area, true);
  }
  if (!dialog->accepted()) return;
  // The dialog holds its own target, so the final one is copied back before the dialog is
  // destroyed; storePhotoName takes the name from it.
  capture.target = dialog->target();
  dialog.reset();

  {
    LogOfDatabase log(frame.activityLog(), database);
    // The snapshot must be taken before storePhotoName alters the record, or the old photo name
    // would be lost to the log. The change is logged even when the name stayed as it was.
    if (log.log) log.log->snapshotBadge(true);
    storePhotoName(database, capture);
    if (log.log) log.log->logChangeBadge();
  }
  // The view loads the record's photo again as it is rebuilt.
  if (frame.databaseView()) frame.refreshDatabaseView();
}
}  // namespace

// Settles which file the capture writes to. A record with a photo name keeps it, while an empty
// one gets a fresh name; false means the user has already been told why not.
bool preparePhotoName(dbData& database, PhotoCapture& capture) {
  capture.newNameMade = false;
  const zString stored = database.table().record().photo();
  const zString extension = database.photos().photoFileExtension();
  if (!stored.empty()) {
    const bool hasFolder = stored.find_first_of("/\\") != zString::npos;
    // A stored name is only ever a name in the photo folder; with long photo
    // names the folder must be the photo folder or a holder's.
    const bool outside = hasParentStep(stored) ||
                         (hasFolder && (!database.descriptor().options().longPhotoNames || !insideFolder(stored, database.descriptor().photoFolder())));
    if (outside) {
      tellError(kPhotoNameHasFolder, stored);
      return false;
    }
    capture.target.setPath(database.photos().photoFilePath());
    // Long names are used just as stored; the extension is completed for short names only.
    if (database.descriptor().options().longPhotoNames) return true;
    // Completing the extension counts as a new name, so that the record later receives the full
    // one. A stored "ANNA" with the extension "JPG" takes this path, "ANNA.JPG" does not.
    if (stored.find(extension) == zString::npos) {
      capture.target.setExtension(extension);
      capture.newNameMade = true;
    }
    return true;
  }

  WaitCursor wait;
  capture.target = database.descriptor().photoFolder();
  capture.target.setName("XXXXXXXX");
  capture.target.setExtension(extension);
  // A proposed name is taken only when no record uses it, since a record can name a photo whose
  // file is absent. A positive count tries the next name; a negative one means the count failed
  // and must end the loop, as it says nothing about the name.
  for (;;) {
    capture.target.makeUniqueName();
    const int64_t users = database.photos().countPhotoName(capture.target.nameExt());
    if (users == 0) break;
    if (users < 0) {
      tellError(kPhotoNameNotCounted);
      return false;
    }
  }
  capture.newNameMade = true;
  return true;
}

void storePhotoName(dbData& database, const PhotoCapture& capture) {
  // The record already holds this name, so there is nothing to write.
  if (!capture.newNameMade) return;
  const zString name = upper(capture.target.nameExt());
  // The folder keeps its spelling: folders of this system tell case apart.
  database.table().setRecordPhoto(database.descriptor().options().longPhotoNames ? capture.target.folder() + name : name);
  // Name and mark both have to be in the record before updatePhotoFile is called below.
  database.table().setRecordChanged("X");
  // The photo of a badge another workstation deleted meanwhile is not kept:
  // the user is told why.
  if (database.table().updatePhotoFile() == dbConnection::RowWrite::kGone)
    showMessage(kErrorHeader, fw::loadString(ids::str::kBadgeDeletedElsewhere), 0, MessageStyle::kQuestionOk);
}

// Size of the picture inside the frame of the holder's rectangle; without a design or a matching
// rectangle the default area applies.
QSize photoArea(const dbData& database, int32_t key) {
  const Card* design = database.descriptor().designByIndex(-1);
  const DataRectangle* rectangle = design ? design->findPhotoRectangle(static_cast<uint32_t>(key)) : nullptr;
  if (!rectangle) return kDefaultPhotoArea;
  // The border takes space on both sides: width 200 with border 5 leaves 190. A border too wide
  // for the side gives 0, as 20 - 2 * 12 = -4 is clamped. The 64-bit sum keeps the doubling from
  // overflowing.
  const int64_t border = rectangle->hasBorder ? 2 * int64_t{rectangle->borderWidth} : 0;
  const auto side = [border](int64_t length) { return static_cast<int>(std::clamp<int64_t>(length - border, 0, INT32_MAX)); };
  return {side(rectangle->width()), side(rectangle->height())};
}

// Connects the capture settings to the INI file and registers the operations. They hold the frame
// by reference, which is sound because the frame itself stores them.
void installPhotoCommands(MainFrame& frame) {
  CaptureSettings& settings = CaptureSettings::current();
  settings.read = [](std::string_view section, std::string_view key) { return readIniString(section, key, ""); };
  settings.write = [](std::string_view section, std::string_view key, const zString& value) {
    // A string_view need not end in a zero byte, so both names are copied into strings before
    // c_str.
    writeIniString(std::string(section).c_str(), std::string(key).c_str(), value.c_str());
  };
  settings.configurationFolder = std::filesystem::path(win::nativePath(iniPath())).parent_path().string();

  frame.setOperation(ids::cmd::kVideoBoardCapture, [&frame] {
    // Looked up at each use, because the board can be supplied or given up while the program runs;
    // capturePhoto drops it for the scanner.
    const mci::VideoBoard* board = frame.videoBoard();
    if (!board || !board->ready()) {
      tellError(kNoVideoBoard);
      return;
    }
    capturePhoto(frame, Source::kVideoBoard);
  });
  frame.setOperation(ids::cmd::kAcquirePhoto, [&frame] {
    // The choice between camera and scanner is read when the command runs, so a changed setting
    // applies at once.
    capturePhoto(frame, frame.useVideoForWindows() ? Source::kCamera : Source::kScanner);
  });
  frame.setOperation(ids::cmd::kPhotoFromFile, [&frame] { capturePhoto(frame, Source::kPictureFile); });
}
