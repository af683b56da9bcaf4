// Files and folders as the program sees them: paths are program texts
// (Windows-1252, with '\' or '/' between folders, as stored files from
// Windows hold them); lookups of existing entries ignore case, as on
// Windows. The functions convert to the native form (UTF-8, '/') inside.
#pragma once

#include "platform/codepage/zString.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win {

// The native form of a program path: '\' becomes '/', Windows-1252 becomes
// UTF-8. A drive ("C:") has no meaning here and is kept as text.
std::string nativePath(std::string_view programPath);
// A native path (UTF-8) as a program text; characters that Windows-1252
// lacks become '?'.
zString programPath(std::string_view nativePath);

// The native path of the existing entry that `programPath` names: the path
// itself when it exists, else the first entry (in name order) that equals it
// folder by folder without regard to case. None when nothing matches.
std::optional<std::string> findExistingPath(std::string_view programPath);

// A name that does not exist as spelt is looked up by listing its folder and
// folding the names. While a scope lives (the lookups of one operation, such
// as a walk over a folder of many photos), each folder's folded names are
// kept and reused for as long as the folder is unchanged, instead of listing
// it again for every name. Scopes nest; they belong to the thread that made
// them.
class FolderLookupScope {
 public:
  FolderLookupScope();
  ~FolderLookupScope();
  FolderLookupScope(const FolderLookupScope&) = delete;
  FolderLookupScope& operator=(const FolderLookupScope&) = delete;
};

// Attributes of an existing entry (looked up without case), GetFileAttributes
// style: read-only is a missing owner write bit; Linux has no hidden files.
struct FileAttributes {
  bool folder = false;
  bool readOnly = false;
  bool hidden = false;
  bool regular = false;  // a plain file's data, not a device, pipe or socket
  uint64_t size = 0;
};
std::optional<FileAttributes> fileAttributes(std::string_view programPath);
// Sets or clears the read-only state (the owner write bit).
bool setReadOnly(std::string_view programPath, bool readOnly);
// Hidden files have no Linux form: nothing happens and the answer is true.
bool setHidden(std::string_view programPath, bool hidden);

// One entry of a folder listing.
struct FolderEntry {
  zString name;  // as a program text
  FileAttributes attributes;
  bool symbolicLink = false;  // a link: its target's attributes are given
};
// The entries of a folder (looked up without case), "." and ".." left out,
// sorted by name without case (as Windows file systems list them). Names
// that have no Windows-1252 form or hold a '\' are left out: the program
// cannot name them. None when the folder does not exist or cannot be read.
std::optional<std::vector<FolderEntry>> listFolder(std::string_view programFolder);

// Windows wildcard matching without regard to case: '*' any run of
// characters, '?' one character; a pattern ending in ".*" also matches names
// without an extension ("*.*" matches every name).
bool matchesPattern(std::string_view name, std::string_view pattern);

// Equality of two program texts without regard to case.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

bool deleteFile(std::string_view programPath);
// Creates the folder and any missing parents, each with mode 0700 (the
// rule for per-user data folders); true when the folder exists afterwards.
bool createFolders(std::string_view programFolder);
// The current directory as a program text, or empty.
zString currentFolder();

// Makes the folder (as createFolders) and narrows an existing one of this
// user to 0700, so that nothing written in it later is open to others.
bool createPrivateFolder(std::string_view programFolder);

// What reading a whole file found.
enum class FileRead { kRead, kMissing, kUnreadable };
// Reads the plain file at a native path without following a link there.
// A link, a folder, a device or a failed read is unreadable; a path that
// names nothing is missing.
FileRead readWholeFile(const std::string& nativePath, std::string& bytes);

// Puts `bytes` in place of the file at a native path, or makes it: they are written to a new file beside it (created
// exclusively, never through a link, with `mode`), flushed to disk and
// renamed into place, so the old file stays whole until the new one is.
// Refused, with nothing changed, when the path names a link or anything
// but a plain file.
bool replaceFile(const std::string& nativePath, std::string_view bytes, unsigned mode = 0600);

// A write beyond the process's file size limit (ulimit -f) fails with an
// error, as on a full disk, instead of ending the program with SIGXFSZ.
// Called once at the start of the program.
void makeFileSizeLimitAnError();

// The same writer for output that a library writes by file name: the new
// file is made beside the target (exclusively, never through a link) and
// kept open; `writePath` names that open file, not its place in the folder,
// so a link planted there later is not followed either. `commit` flushes it
// and renames it into place; without a commit it is removed and the old
// file stays as it was.
class ReplacementFile {
 public:
  // Refused (not open) when the target names a link or anything but a
  // plain file, or when the folder takes no new file; `error` says why.
  explicit ReplacementFile(const std::string& nativeTarget, unsigned mode = 0600);
  // The same with a temporary of a fixed name beside the target, for a
  // writer that alone uses that name (one holding a lock): a temporary left
  // there by an interrupted write is removed, not followed, and made anew.
  ReplacementFile(const std::string& nativeTarget, unsigned mode, const std::string& fixedTemporaryName);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  // A name of the open file for a writer that opens by name.
  std::string writePath() const;
  int descriptor() const { return fd_; }
  // Writes all of `bytes` at the end of what was written.
  bool write(std::string_view bytes);
  // Flushes, closes and renames into place; false (the temporary removed)
  // when any of it fails.
  bool commit();
  void discard();
  // The errno of the last failure (0: none).
  int error() const { return error_; }

 private:
  std::string target_, temporary_;
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace win
