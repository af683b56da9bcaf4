// The page renderer of a print run, without widgets: it owns the page layout
// and the state of the run, and composes one printed page at a time on any
// display (the printer display of a run, a memory display in a test or a
// benchmark): header and footer lines, crop marks, and in each cell that
// takes a badge the magnetic-stripe data and the badge of the record it
// fetched from the selection. The cells come from the page geometry, as
// the print dialog's preview takes them.
#pragma once

#include "print/MagneticOutput.h"
#include "print/PageGeometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

class dbBadgeRecord;
class dbData;
class PhotoReadAhead;

class PageRenderer {
 public:
  explicit PageRenderer(dbData& database);
  ~PageRenderer();
  PageRenderer(const PageRenderer&) = delete;
  PageRenderer& operator=(const PageRenderer&) = delete;

  PageLayout& layout() { return layout_; }
  const PageLayout& layout() const { return layout_; }
  PrintState& state() { return state_; }
  const PrintState& state() const { return state_; }
  dbData& database() const { return database_; }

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

 private:
  void drawHeaderFooter(zDisplay& display, bool header);
  void drawCropMarks(zDisplay& display, int32_t row, int32_t column);
  // Fetches the record at the position counter, skipping deleted rows.
  bool fetchNextRecord();
  // Encodes and draws the badge of one cell; false when the page is done
  // (a magnetic failure).
  bool printCell(zDisplay& display);
  // Loads the current record into its design and draws the side being
  // printed with the cell's top-left corner at `topLeft`.
  void drawRecordBadge(zDisplay& display, DisplayPoint topLeft);
  // Starts reading the photos of the badges the page is about to print.
  void readAheadPhotos(PhotoReadAhead& readAhead, const DisplayRect& band);

  dbData& database_;
  std::unique_ptr<dbBadgeRecord> record_;
  PageLayout layout_;
  PrintState state_;
  std::unordered_map<int64_t, uint64_t> printed_;
  std::optional<MagneticRefusal> magneticRefusal_;
};
