// The photo files of a badge database's photo folder, listed once: the
// folder's own files and those of its sub-folders (the photo holders), by
// name without extension, so that removing the files of many records does
// not list the folder again for each.
#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

class PhotoFileIndex {
 public:
  explicit PhotoFileIndex(const std::filesystem::path& folder);

  // Removes the files of a record whose stored photo name is `stored`
  // (base.*, or base alone, without regard to case, in the folder and each
  // sub-folder). A value naming another folder or holding a wildcard
  // reaches no file.
  void removeFilesOf(const std::string& stored);

 private:
  void add(const std::filesystem::path& folder);
  std::unordered_map<std::string, std::vector<std::filesystem::path>> files_;
};
