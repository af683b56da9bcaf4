// The page renderer of a print run, without widgets: it owns the page layout
// and the state of the run, and composes one printed page at a time on any
// display (the printer display of a run, a memory display in a test or a
// benchmark): header and footer lines, crop marks, and in each cell that
// takes a badge the magnetic-stripe data and the badge of the record it
// takes from the selection. The cells come from the page geometry, as
// the print dialog's preview takes them.
#pragma once

#include "print/MagneticOutput.h"
#include "database/dbRecord.h"
#include "print/PageGeometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

class BadgeDescriptor;
class BadgeTable;
class dbBadgeRecord;
class MergeTexts;
class PhotoReadAhead;

// The records of a run over the selection, each fetched once: a page asks
// for its records in order, and the back of a sheet gets the records of its
// front again without a fetch. A record given is made current again from
// its copy, so the badge and stripe code read it as the cursor left it.
class PrintRecordSource {
 public:
  PrintRecordSource(BadgeTable& table, BadgeDescriptor& descriptor) : table_(table), descriptor_(descriptor) {}

  // One record of the selection as it was fetched.
  struct Record {
    dbRecord values;
    double templateNumber = 0;
    int64_t key = 0;
    uint64_t version = 0;        // BadgeTable::readVersion when fetched
    int64_t nextPosition = 0;    // the selection position after it
  };

  // The page starting at selection position `start`: the records kept stay
  // when it starts where the one before did.
  void startPage(int64_t start);
  // A new run: no record is kept.
  void forget() { pageStart_ = -1; }
  // The page's record `index` (from 0), fetched when first asked, deleted
  // rows skipped; null when the selection has no more.
  const Record* at(std::size_t index);
  // Makes the record the database's current one again.
  void makeCurrent(const Record& record);
  // Whether the last fetch failed on a driver error (a lost server).
  bool fetchFailed() const { return fetchFailed_; }
  // Rows fetched so far.
  int64_t fetches() const { return fetches_; }

 private:
  BadgeTable& table_;
  BadgeDescriptor& descriptor_;
  int64_t pageStart_ = -1;
  int64_t nextPosition_ = 0;
  std::vector<Record> page_;
  bool fetchFailed_ = false;
  int64_t fetches_ = 0;
};

class PageRenderer {
 public:
  // The run reads the selection of `table` and makes each record current
  // (with its design number in `descriptor`) while it draws its badge.
  PageRenderer(BadgeDescriptor& descriptor, BadgeTable& table, const MergeTexts& merge);
  ~PageRenderer();
  PageRenderer(const PageRenderer&) = delete;
  PageRenderer& operator=(const PageRenderer&) = delete;

  PageLayout& layout() { return layout_; }
  const PageLayout& layout() const { return layout_; }
  PrintState& state() { return state_; }
  const PrintState& state() const { return state_; }
  const BadgeDescriptor& descriptor() const { return descriptor_; }
  BadgeTable& table() const { return table_; }

  // One page of the run on `display`; `band` the part being printed (all
  // zero: the whole page).
  void printPage(zDisplay& display, const DisplayRect& band = {});
  // After each printed page: true when another page follows.
  bool morePages();
  // Whether the run stopped on an error: a magnetic stripe that could not
  // be encoded, or a record the database failed to fetch.
  bool stoppedByError() const { return state_.magneticResult != 0 || state_.fetchFailed; }
  // Why the last page stopped at a card whose stripe could not be encoded
  // (once: the answer is cleared); the print run tells the user.
  std::optional<MagneticRefusal> takeMagneticRefusal() { return std::exchange(magneticRefusal_, std::nullopt); }
  // The end of a run over the selection: the record that was current when
  // it began is current again (or the whole selection, when it is gone);
  // the state is ready for the next run.
  void endRun();
  // The records the run printed, by key: each one's fingerprint as it was
  // read when printed (BadgeTable::readVersion).
  const std::unordered_map<int64_t, uint64_t>& printedVersions() const { return printed_; }
  // Rows fetched from the selection so far.
  int64_t fetches() const { return records_.fetches(); }

 private:
  void drawHeaderFooter(zDisplay& display, bool header);
  void drawCropMarks(zDisplay& display, int32_t row, int32_t column);
  // Makes the page's next record current; false when there is none.
  bool takeNextRecord();
  // Encodes and draws the badge of one cell; false when the page is done
  // (a magnetic failure).
  bool printCell(zDisplay& display);
  // Loads the current record into its design and draws the side being
  // printed with the cell's top-left corner at `topLeft`.
  void drawRecordBadge(zDisplay& display, DisplayPoint topLeft);
  // Starts reading the photos of the badges the page is about to print.
  void readAheadPhotos(PhotoReadAhead& readAhead, const DisplayRect& band);

  BadgeDescriptor& descriptor_;
  BadgeTable& table_;
  const MergeTexts& merge_;
  std::unique_ptr<dbBadgeRecord> record_;
  PrintRecordSource records_;
  std::size_t pageRecord_ = 0;  // the page's next record
  PageLayout layout_;
  PrintState state_;
  std::unordered_map<int64_t, uint64_t> printed_;
  std::optional<MagneticRefusal> magneticRefusal_;
};
