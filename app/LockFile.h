// The single-instance lock file: the main window's handle and the program
// name of the running instance, stored in the program-data folder as
//   uint32 handle, int32 n, n title characters (little-endian).
// The running instance holds an exclusive flock on the file from its first
// step to its end; only the holder writes the file, serves the window and
// deletes the file. A start that finds the lock held waits until the holder
// serves its window, then raises it.
//
// Use, from the program's main routine and main frame:
//   lockFile().setPathFromModule(programFile);
//   if (lockFile().activateRunningInstance()) return 0;      // the other one is raised
//   ... build the main frame ...
//   lockFile().setWindow(currentTitle, raiseWindow);          // callbacks of the frame
//   lockFile().write(win::currentWindowHandle(), programName); // the settings step
//   ... message loop ...
//   lockFile().remove();                                       // frame destruction
// write() also starts answering second instances (needs the Qt event loop).
#pragma once

#include "foundation/Storable.h"
#include "platform/framework/zString.h"
#include "platform/win/SingleInstance.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QMLockFile : public zStorable {
  DECLARE_STORABLE(QMLockFile)

 public:
  QMLockFile();
  ~QMLockFile() override;

  // The lock path (a program text): the program-data folder + the program
  // file's name + ".lck".
  void setPathFromModule(const std::string& programFile);
  // The same in a given folder.
  void setPathFromModule(const std::string& programFile, const std::string& dataFolder);
  void setPath(std::string path) { path_ = std::move(path); }
  const std::string& path() const { return path_; }

  // Takes the lock when no instance holds it and answers 0. While another
  // instance holds it: once that instance serves a window that still shows
  // the stored title (exactly, on the stored capacity), raises the window
  // and answers 1; any other answer of the holder, or none in time, gives 0
  // (this instance runs without the lock).
  int activateRunningInstance();
  // This process holds the lock.
  bool holdsLock() const { return lockDescriptor_ >= 0; }

  // What second instances are told: the window's current caption and how
  // to bring it to the front. Without them the stored title is answered and
  // raising does nothing.
  void setWindow(std::function<zString()> currentTitle, std::function<void()> raise);

  // Stores both members (the title cut to the stored capacity); the holder
  // of the lock (taken here when nobody holds it) writes the file and starts
  // serving the window. False when this process does not hold the lock or
  // the file could not be written.
  bool write(win::WindowHandle handle, const zString& title);
  // Stops serving; the holder deletes the file and lets go of the lock.
  void remove();

  // The most characters of the title kept: a 256-character buffer.
  static constexpr std::size_t kTitleCapacity = 255;

  win::WindowHandle handle() const { return handle_; }
  const zString& title() const { return title_; }

  void persist(ObjectStream& stream) override;

 private:
  enum class Take { kTaken, kHeld, kUnavailable };
  Take tryLock();
  bool readRecord();

  std::string path_;
  int lockDescriptor_ = -1;
  win::WindowHandle handle_ = 0;
  zString title_;
  std::function<zString()> currentTitle_;
  std::function<void()> raise_;
  std::unique_ptr<win::InstanceServer> server_;
};

// The process's one lock file.
QMLockFile& lockFile();
