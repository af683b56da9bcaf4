/*
 * Checks the table of nine magnetic stripe profiles and how MagneticData travels to and from a
 * stream. Version 5 stores a profile index and three settings per track, and the reader takes
 * everything else from the table row. Versions 1 to 4 store a whole profile, which the reader
 * swaps for a table row when it knows the printer name. Expected bytes are put together by hand
 * with ByteBuilder, so they do not depend on the writer being tested.
 */
#include "database/MagneticData.h"
#include "tests/database/StreamHelpers.h"

#include <gtest/gtest.h>

namespace {

TEST(MagneticProfiles, NineRows) {
  struct Row {
    const char* name;
    std::array<const char*, 3> starts, ends;
    const char* prefix;
    int32_t passthrough, option1, option2, lineMode;
  };
  const Row rows[] = {
      {"", {"", "", ""}, {"", "", ""}, "", 0, 1, 1, 1},
      {"Eltron", {"", "", ""}, {"", "", ""}, "~", 0, 1, 1, 1},
      {"Fargo", {"%", ";", ";"}, {"?", "?", "?"}, "~", 0, 0, 0, 1},
      {"Datacard", {"", "", ""}, {"", "", ""}, "#", 1, 1, 0, 0},
      {"Magicard Prima", {"%", ";", ";"}, {"?", "?", "?"}, "~", 0, 1, 1, 1},
      {"Magicard(High Coercivity)",
       {",BPI210,MPC7,COEH,%", ",BPI75,MPC5,COEH,;", ",BPI210,MPC5,COEH,;"}, {"?", "?", "?"}, "~", 0, 1, 1, 1},
      {"Magicard(Low Coercivity)",
       {",BPI210,MPC7,COEL,%", ",BPI75,MPC5,COEL,;", ",BPI210,MPC5,COEL,;"}, {"?", "?", "?"}, "~", 0, 1, 1, 1},
      {"Atlantek", {"=", "=", "="}, {"", "", ""}, "~", 0, 1, 1, 1},
      {"Evolis", {"", "", ""}, {"|", "|", "|"}, "|", 0, 1, 0, 1},
  };
  const auto& table = magneticProfiles();
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    const MagneticData& p = table[static_cast<std::size_t>(i)];
    const Row& r = rows[i];
    EXPECT_EQ(p.printerName, r.name);
    EXPECT_EQ(p.prefix, r.prefix);
    EXPECT_EQ(p.passthrough, r.passthrough);
    EXPECT_EQ(p.option1, r.option1);
    EXPECT_EQ(p.option2, r.option2);
    EXPECT_EQ(p.lineMode, r.lineMode);
    // The index must equal the row's position, since version 5 streams store nothing else to find
    // the row by.
    EXPECT_EQ(p.profileIndex, i);
    EXPECT_EQ(p.profileCount, 9);
    // Track lengths, masks and fills are the same in rows 1 to 8, so they stand here once instead
    // of in each row.
    const uint32_t lengths[] = {76, 37, 104};
    const char* masks[] = {"[ -_]", "[0-?]", "[0-?]"};
    const char* fills[] = {" ", "0", "0"};
    for (int t = 0; t < 3; ++t) {
      const MagneticTrack& track = p.tracks[static_cast<std::size_t>(t)];
      EXPECT_EQ(track.startSentinel, r.starts[t]);
      EXPECT_EQ(track.endSentinel, r.ends[t]);
      EXPECT_EQ(track.assignedText, "");
      // Row 0 has default tracks, so they are compared whole and the shared values below are
      // skipped.
      if (i == 0) {
        EXPECT_EQ(track, MagneticTrack());
        continue;
      }
      EXPECT_EQ(track.enabled, 1);
      EXPECT_EQ(track.maximumLength, lengths[t]);
      EXPECT_EQ(track.totalLength, lengths[t]);
      EXPECT_EQ(track.characterMask, masks[t]);
      EXPECT_EQ(track.fillCharacter, fills[t]);
    }
  }
  EXPECT_EQ(table[1].extraLines, (std::array<zString, 3>{"~C0&E*", "~C0MO", ""}));
  EXPECT_EQ(table[3].startText, "[ (");
  EXPECT_EQ(table[3].endText, ") 2 option [ 0 3 option ");
  EXPECT_EQ(table[3].encodeOnlyStartText, "[ (");
  EXPECT_EQ(table[3].encodeOnlyEndText,
            ") 2 option [ 1 3 option \ncurrentfile 65535 string\n{\n2 copy readstring { pop } "
            "{ exit } ifelse\n} loop ");
  // The blank row equals a default object in full, so a new MagneticData already carries index 0
  // and a profile count of 9.
  EXPECT_EQ(table[0], MagneticData());
}

// Builds a version 5 stream: the index, then total length, assigned text and fill character for
// each track. The texts are fixed; tests vary just the index and the lengths.
std::string version5(int32_t index, std::array<uint32_t, 3> totals) {
  ByteBuilder b;
  b.str("Magnetic Track Data").u32(5).i32(index);
  const char* assigned[] = {"\xABName\xBB", "", ""};
  const char* fill[] = {"*", "", "0"};
  for (int t = 0; t < 3; ++t) b.u32(totals[t]).str(assigned[t]).str(fill[t]);
  return b.bytes();
}

TEST(MagneticData, Version5KeepsOnlyIndexAndTrackSettings) {
  MagneticData settings = magneticProfiles()[2];
  settings.tracks[0].totalLength = 40;
  settings.tracks[0].assignedText = "\xAB" "Name\xBB";
  settings.tracks[0].fillCharacter = "*";
  // Zero and the empty fill must survive the round trip and not fall back to the row's 37 and "0".
  settings.tracks[1].totalLength = 0;
  settings.tracks[1].fillCharacter = "";
  // This track's fill stays at the row's "0", which is also what version5 writes for it.
  settings.tracks[2].totalLength = 0;
  const std::string expected = version5(2, {40, 0, 0});
  EXPECT_EQ(hexBytes(bytesOf(settings)), hexBytes(expected));

  MagneticData read;
  const ReadResult r = readFrom(read, expected);
  EXPECT_EQ(r.error, 0);
  // Nothing left over means the reader consumed exactly the version 5 form.
  EXPECT_EQ(r.left, 0u);
  // The whole object matches although the stream held no names, sentinels or masks: index 2
  // brought those in from the table.
  EXPECT_EQ(read, settings);
  EXPECT_EQ(read.printerName, "Fargo");
  EXPECT_EQ(read.tracks[1].startSentinel, ";");
}

TEST(MagneticData, IndexOutsideTableReadsAsRowZero) {
  // 9 is the first index past the table, whose last row is 8; the negative values check the lower
  // bound.
  for (int32_t index : {9, 100, -1, INT32_MIN}) {
    SCOPED_TRACE(index);
    // Starts from a filled row, so a name or an enabled track left over from before the read would
    // show.
    MagneticData read = magneticProfiles()[4];
    EXPECT_EQ(readFrom(read, version5(index, {1, 2, 3})).error, 0);
    EXPECT_EQ(read.profileIndex, 0);
    EXPECT_EQ(read.printerName, "");
    EXPECT_EQ(read.tracks[0].enabled, 0);
    // Only the index is replaced by 0; the track settings in the stream still apply, here the
    // third total of 3.
    EXPECT_EQ(read.tracks[2].totalLength, 3u);
  }
}

// A whole profile in the form of versions 1-4.
std::string oldForm(uint32_t version, const char* name) {
  // Later versions append to the version 1 form. Each track writes its total length (10, 11, 12)
  // before its maximum length (50), and assigned text only for the first track.
  ByteBuilder b;
  b.str("Magnetic Track Data").u32(version).str(name).str("^");
  for (int t = 0; t < 3; ++t)
    b.i32(1).str("<").str(">").i32(10 + t).u32(50).str("[0-9]").str(t == 0 ? "F1" : "").str("#");
  // Version 2 adds four texts and three numbers, of which 7 and 8 read back as option1 and
  // option2.
  if (version > 1) b.str("S").str("E").str("OS").str("OE").i32(1).i32(7).i32(8);
  // Version 3 adds the line mode.
  if (version > 2) b.i32(0);
  if (version > 3) b.str("x1").str("x2").str("x3");
  return b.bytes();
}

TEST(MagneticData, OldFormsOfKnownPrintersTakeTheTableRow) {
  for (uint32_t version : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(version);
    MagneticData read;
    // Matches row 1 despite the capitals and the model suffix in the stored name.
    const ReadResult r = readFrom(read, oldForm(version, "ELTRON P310i"));
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.left, 0u);
    // The row wins over most of what was stored: the prefix becomes "~" instead of "^". Only total
    // length, assigned text and fill character are kept from the stream.
    MagneticData expected = magneticProfiles()[1];
    for (int t = 0; t < 3; ++t) {
      expected.tracks[t].totalLength = 10u + static_cast<uint32_t>(t);
      expected.tracks[t].assignedText = t == 0 ? "F1" : "";
      expected.tracks[t].fillCharacter = "#";
    }
    EXPECT_EQ(read, expected);
  }
}

TEST(MagneticData, OldFormOfUnknownPrinterKeepsWhatWasRead) {
  MagneticData read;
  EXPECT_EQ(readFrom(read, oldForm(2, "Homemade")).error, 0);
  EXPECT_EQ(read.printerName, "Homemade");
  // With no matching row the stored values stand, so the prefix is still "^".
  EXPECT_EQ(read.prefix, "^");
  EXPECT_EQ(read.tracks[1].startSentinel, "<");
  EXPECT_EQ(read.tracks[1].maximumLength, 50u);
  EXPECT_EQ(read.tracks[1].characterMask, "[0-9]");
  EXPECT_EQ(read.encodeOnlyEndText, "OE");
  EXPECT_EQ(read.option1, 7);
  EXPECT_EQ(read.option2, 8);
  EXPECT_EQ(read.lineMode, 1);  // version 2 stores no line mode
  EXPECT_EQ(read.profileIndex, 0);
}

}  // namespace
