// The program's path object: a path kept as drive, folder, name and
// extension. Both '\' and '/' split paths (stored files come from Windows);
// lookups of existing files ignore case. It also holds the rule for the
// program's data folders, unique random names, folder searches and
// temporary names.
#pragma once

#include "foundation/ObjectStream.h"
#include "platform/win/FileSystem.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class Filename : public zStorable {
  DECLARE_STORABLE(Filename)

 public:
  // Longest parts kept, the platform's limits: a folder longer than
  // kMaxFolder is refused (the object stays as it was); names and extensions
  // are cut to kMaxName.
  static constexpr std::size_t kMaxDrive = 2;
  static constexpr std::size_t kMaxFolder = 4095;
  static constexpr std::size_t kMaxName = 255;

  // Kinds of data folder.
  enum FolderKind { kDatabases = 0, kProgramData = 1 };

  // Empty parts. The first one made in the process reads the folder setting.
  Filename();
  explicit Filename(std::string_view path);
  // Copies drive, folder, name and extension; no search state.
  Filename(const Filename& other);
  Filename& operator=(const Filename& other);
  ~Filename() override;

  // Drive, folder, name and extension as four zString records.
  void persist(ObjectStream& stream) override;

  // All four parts: the drive is the first two characters when the second
  // is ':'; the folder runs to the last '\' or '/'; the extension from the
  // last '.' of the rest; the name is what remains. False when the folder is
  // too long.
  bool setPath(std::string_view path);
  // Drive and folder from a folder text, a separator added when missing.
  bool setFolder(std::string_view folder);
  // As setFolder, but the drive changes only when the text names one; an
  // empty text changes nothing.
  bool setFolderKeepDrive(std::string_view folder);
  // Appends to the folder; with the flag a separator follows when missing.
  bool appendFolder(std::string_view subFolder, bool ensureSeparator);
  void setNameExt(std::string_view nameExt);
  // At most kMaxName characters; with the flag the name ends before its
  // first '.'.
  void setName(std::string_view name, bool cutAtDot = false);
  // "idc" and ".idc" both give ".idc"; cut to kMaxName characters.
  void setExtension(std::string_view extension);

  const zString& drive() const { return drive_; }
  const zString& folderPart() const { return folder_; }
  const zString& name() const { return name_; }
  const zString& extension() const { return extension_; }

  // Drive + folder; without the separator at its end when the flag is false.
  zString folder(bool withSeparator = true) const;
  // Drive + folder + name + extension, a separator after a folder that lacks
  // one and a '.' before an extension that lacks one.
  zString fullPath() const;
  zString nameExt() const;
  // Joins the four texts, then takes the parts from the result.
  bool makePath(std::string_view drive, std::string_view folder, std::string_view name,
                std::string_view extension);
  // When drive + folder is empty, takes the current directory.
  void defaultToCurrentFolder();
  // When an entry equal to the path without regard to case exists, the
  // parts take its spelling on disk and the answer is true. A name found as
  // spelt costs one look; others list the folder, once per folder for all
  // the lookups made while a LookupScope lives.
  bool locateExisting();
  using LookupScope = win::FolderLookupScope;

  // Drive and folder by the data-folder rule, then the extension when one
  // is given. Answers the setting NewFolderLocations alone. Missing data
  // folders are created.
  bool toDataFolder(const char* extension, int kind);
  // The program folder, then toDataFolder(nullptr, kDatabases).
  bool toDatabaseFolder();

  // A new name of eight capital letters that names no existing file of the
  // folder with this extension (compared without case).
  void makeUniqueName();

  // Entries of the folder alone matching name + extension (wildcards), read-
  // only ones skipped; 0 and the entry's name and extension on success, 1
  // when there is no (further) entry.
  int findFirst(uint64_t* size = nullptr);
  int findNext(uint64_t* size = nullptr);
  // Plain files matching name + extension in the folder and, depth first,
  // all its sub-folders (this folder's files first, then each sub-folder in
  // name order); 0 and the file's drive, folder, name and extension on
  // success, 1 when there is no (further) file. Linked folders are not
  // entered, so that a loop of links cannot trap the search.
  int findFirstDeep(uint64_t* size = nullptr);
  int findNextDeep(uint64_t* size = nullptr);
  // Matching files by the deep or the flat search, with their total size.
  int countFiles(bool deep, uint64_t* totalSize = nullptr);
  // Deletes the plain files of the folder matching the pattern ("*.*" when
  // null); files that cannot be deleted are left.
  void deleteMatching(const char* pattern = nullptr);
  // A temporary name in the user's private temporary folder, of the shape
  // "QM1.tmp"; false when no such folder can be had.
  bool makeTempName();

  // The setting is read once per process; this makes the next default
  // construction read it again (for tests that change it).
  static void forgetFolderSetting();

 private:
  struct FlatSearch;
  struct DeepFrame;
  int nextFlat(uint64_t* size);
  int nextDeep(uint64_t* size);
  void takeFoundFile(const zString& folder, const zString& nameExt);

  zString drive_;
  zString folder_;
  zString name_;
  zString extension_;

  std::unique_ptr<FlatSearch> flat_;
  std::vector<DeepFrame> deep_;  // the search's folders, from the start folder down
  zString pattern_;
  zString startFolder_;
};

