// Fills the open database's badge table from a delimited text file: one new
// record per line, keys 10, 11, ... in line order; lines that cannot be
// stored go to a reject file beside the text file.
#pragma once

#include "windows/setup/ImportFieldList.h"

#include <cstdint>
#include <string>

class BadgeDescriptor;
class BadgeTable;
class DelimitedReader;

// What one import did, for the caller that wants more than the answer.
struct ImportReport {
  int64_t linesRead = 0;  // title line not counted
  int64_t imported = 0;
  int64_t rejected = 0;
  std::string rejectFile;  // where the rejected lines went, when any did
  bool fileUnreadable = false;  // the text file could not be opened or read whole
};

// The reject file of a text file: ".err" in place of its extension, or
// appended when the text file's own extension is ".err".
std::string rejectFileName(const std::string& textFile);

// Imports `settings.file` into the bound `table` with a progress box
// for more than 10 lines, then selects all records (none with
// `selectAllAfterwards` false). Nothing happens for an empty file name.
// Answers 1 when the file holds only the title line to skip, else 0.
// Counters of `descriptor` go on past the numbers given, and it is saved
// when one did.
int importRecords(BadgeTable& table, BadgeDescriptor& descriptor, const ImportSettings& settings, bool selectAllAfterwards = true,
                  ImportReport* report = nullptr);
// The same over a reader the caller opened (a pipe or a stream of its own);
// `settings.file` still names the text file in messages and places the
// reject file.
int importRecords(BadgeTable& table, BadgeDescriptor& descriptor, const ImportSettings& settings,
                  DelimitedReader& reader, bool selectAllAfterwards = true, ImportReport* report = nullptr);
