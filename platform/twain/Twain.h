// The scanner library the capture windows use, over SANE. A source is a
// SANE device, named by its device name. The chosen default source is kept
// in the program's settings file (section "TWAIN", key "DefaultSource").
//
// Use: one object for the run (made at start-up, destroyed by the main
// frame, which shuts SANE down). Set the settings file with
// setSettingsFile and the source chooser with setChooser (the program asks
// through its message seam; without a chooser the choice is cancelled).
//   SetSource(owner, name); ScanImage(owner, dib, 1); SetSource(owner, "");
// A failing call answers 0; errorCode() then tells why (0 = no detail, for
// example a cancelled scan).
#pragma once

#include "platform/framework/zString.h"
#include "resources/Ids.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Twain {
 public:
  // Error codes (the capture windows show string kFirstMessage + code).
  enum ErrorCode : int32_t {
    kNoDetail = 0,
    kUnknownFailure = 1,
    kLowMemory = 2,
    kNoSource = 3,
    kSourceBusy = 4,
    kCapabilityUnsupported = 5,
    kBadOperation = 6,
    kValueOutOfRange = 7,
    kSequenceError = 8,
    kBadDestination = 9,
    kNoDetailedCode = 10,
    kNoSourceManager = 11,
    kSourceAlreadyOpen = 12,
    kTransferUnsupported = 13,
    kNoRgb24 = 14,
  };
  static constexpr int kFirstMessage = ids::str::kTwainUnknownFailure - kUnknownFailure;

  using OwnerWindow = uint32_t;  // the owner window's handle (unused)

  struct SourceInfo {
    zString name;         // device name, e.g. "test:0"
    zString description;  // vendor, model and type
  };
  // Answers the index of the chosen source, or -1 for Cancel.
  using Chooser = std::function<int(const std::vector<SourceInfo>& sources, int current)>;

  Twain();
  ~Twain();
  Twain(const Twain&) = delete;
  Twain& operator=(const Twain&) = delete;

  // Lets the user choose the default source among the SANE devices.
  int SelectSource(OwnerWindow owner);
  // The source of the next scans; "" returns to the default source.
  int SetSource(OwnerWindow owner, const char* name);
  // Scans one picture; on success `dib` holds a packed 24-bit bitmap
  // (BITMAPINFOHEADER, then bottom-up BGR rows padded to 4 bytes).
  int ScanImage(OwnerWindow owner, std::vector<uint8_t>& dib, int showUserInterface);

  int32_t errorCode() const { return error_; }

  void setSettingsFile(std::string iniPath) { iniPath_ = std::move(iniPath); }
  void setChooser(Chooser chooser) { chooser_ = std::move(chooser); }

  // The default source from the settings ("" when none is kept).
  zString defaultSource() const;
  // The source the next scan uses.
  zString currentSource() const;

 private:
  bool ensureInitialised();
  std::vector<SourceInfo> listSources();
  int fail(int32_t code);

  bool initialised_ = false;
  int32_t error_ = kNoDetail;
  zString source_;
  zString memoryDefault_;  // the choice when there is no settings file
  std::string iniPath_;
  Chooser chooser_;
};
