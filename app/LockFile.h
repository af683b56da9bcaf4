// The single-instance lock file: the main window's handle and the program
// name of the running instance, stored in the program-data folder as
//   uint32 handle, int32 n, n title characters (little-endian).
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

  // When the file names a running instance whose window still shows the
  // stored title (exactly), raises that window and answers 1; else 0.
  int activateRunningInstance();

  // What second instances are told: the window's current caption and how
  // to bring it to the front. Without them the stored title is answered and
  // raising does nothing.
  void setWindow(std::function<zString()> currentTitle, std::function<void()> raise);

  // Stores both members, writes the file and starts serving the window.
  bool write(win::WindowHandle handle, const zString& title);
  // Deletes the file and stops serving.
  void remove();

  win::WindowHandle handle() const { return handle_; }
  const zString& title() const { return title_; }

  void persist(ObjectStream& stream) override;

 private:
  std::string path_;
  win::WindowHandle handle_ = 0;
  zString title_;
  std::function<zString()> currentTitle_;
  std::function<void()> raise_;
  std::unique_ptr<win::InstanceServer> server_;
};

// The process's one lock file.
QMLockFile& lockFile();
