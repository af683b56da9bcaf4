// Magnetic-stripe output: track strings of the built-in profiles, the
// bytes the printer display's passthrough receives, the text printed on the
// page, and what it answers of invalid tracks.
#include "database/dbData.h"
#include "print/MagneticOutput.h"
#include "platform/framework/Responder.h"
#include "tests/platform/framework/display/GuiTestApp.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/TempDir.h"
#include "tests/database/DescriptorSetup.h"

#include <QProcess>

#include <optional>

#include <gtest/gtest.h>

#include <functional>

namespace {

std::string field(const std::string& name) { return "\xAB" + name + "\xBB"; }

enum Profile { kEltron = 1, kFargo = 2, kDatacard = 3, kMagicardHigh = 5, kEvolis = 8 };

std::string pdfText(const std::string& pdf) {
  QProcess text;
  text.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
  if (!text.waitForFinished(60000)) return {};
  return text.readAllStandardOutput().toStdString();
}

// One passthrough buffer: a 2-byte little-endian length, then the text.
std::string buffer(const std::string& text) {
  return ByteBuilder().i16(static_cast<int16_t>(text.size())).raw(text).bytes();
}

class Magnetic : public ::testing::Test {
 protected:
  Magnetic() {
    db.reset(3);
    changeFields(db.descriptor(), [&](dbStruct& fields) {
      fields.fields[0].name = "Name";
      fields.fields[1].name = "BadgeNo";
      fields.fields[2].name = "Empty";
    });
    db.table().clearRecord();
    db.table().setFieldText(0, "smith");
    db.table().setFieldText(1, "1234");
  }
  // The profile with tracks assigned (an empty text leaves a track out),
  // without filling unless asked.
  void useProfile(int row, const std::array<std::string, 3>& assigned, bool fill = false) {
    MagneticData settings = magneticProfileAt(row);
    for (size_t t = 0; t < 3; ++t) {
      settings.tracks[t].assignedText = assigned[t];
      if (!fill) settings.tracks[t].fillCharacter.clear();
    }
    db.descriptor().setMagnetic(settings);
  }
  void editTrack(size_t t, const std::function<void(MagneticTrack&)>& change) {
    MagneticData settings = db.descriptor().magnetic();
    change(settings.tracks[t]);
    db.descriptor().setMagnetic(settings);
  }
  MagneticOutput output() const { return MagneticOutput(db.descriptor().magnetic(), db.merge()); }
  struct Sent {
    int answer;  // 1 when refused
    std::optional<MagneticRefusal> refusal;
    std::string passthrough;
    std::string text;  // printed on the page
  };
  Sent encodeOnPrinter(bool encodeOnly = false) {
    const std::string pdf = dir.file("stripe.pdf");
    PrinterDisplay printer(pdf, 300, 3.5, 2.5);
    printer.startPage();
    Sent sent;
    sent.refusal = output().encode(printer, encodeOnly);
    sent.answer = sent.refusal ? 1 : 0;
    sent.passthrough = printer.passthroughPages().at(0);
    {
      DisplayLock lock(printer);  // a page even when nothing was printed
    }
    EXPECT_TRUE(printer.endDocument());
    sent.text = pdfText(pdf);
    return sent;
  }

  TempDir dir;
  fw::ScriptedResponder responder;
  dbData db;
};

TEST_F(Magnetic, TrackStringsOfTheProfiles) {
  const struct {
    int profile;
    int track;
    std::string assigned;
    bool fill;
    std::string expected;
  } cases[] = {
      {kFargo, 1, field("BadgeNo"), false, "~2;1234?"},
      {kEltron, 0, field("Name"), false, "~1SMITH"},
      {kMagicardHigh, 0, field("Name"), false, "~1,BPI210,MPC7,COEH,%SMITH?"},
      {kEvolis, 2, field("BadgeNo"), false, "|31234|"},
      {kFargo, 2, "", false, ""},                            // nothing assigned: nothing to encode
  };
  for (const auto& c : cases) {
    std::array<std::string, 3> assigned;
    assigned[static_cast<size_t>(c.track)] = c.assigned;
    useProfile(c.profile, assigned, c.fill);
    zString data;
    int position = -1;
    EXPECT_EQ(output().buildTrack(c.track, data, position), std::optional<zString>(c.expected))
        << c.profile << "/" << c.track;
  }

  // Fargo track 2 with fill "0" and total 8.
  useProfile(kFargo, {"", field("BadgeNo"), ""}, true);
  editTrack(1, [&](MagneticTrack& track) { track.totalLength = 8; });
  zString data;
  int position = -1;
  EXPECT_EQ(output().buildTrack(1, data, position), std::optional<zString>("~2;00001234?"));
  // A track not enabled encodes nothing whatever it is assigned.
  editTrack(1, [&](MagneticTrack& track) { track.enabled = 0; });
  EXPECT_EQ(output().buildTrack(1, data, position), std::optional<zString>(""));
}

TEST_F(Magnetic, InvalidTrackDataIsRefusedWithThePositionOfTheFirstMisfit) {
  const std::string digits37(37, '7');
  const struct {
    std::string value;
    uint32_t total;
    std::string fill;
    int position;
  } cases[] = {
      {"12A4", 0, "", 2},                  // A lies outside [0-?]
      {digits37 + "8", 0, "", 37},         // no filling: the maximum of 37 still holds
      {"123456789", 8, "0", 8},            // longer than the total length
  };
  for (const auto& c : cases) {
    useProfile(kFargo, {"", field("BadgeNo"), ""});
    editTrack(1, [&](MagneticTrack& track) { track.totalLength = c.total; });
    editTrack(1, [&](MagneticTrack& track) { track.fillCharacter = c.fill; });
    db.table().setFieldText(1, c.value);
    zString data;
    int position = -1;
    EXPECT_EQ(output().buildTrack(1, data, position), std::nullopt) << c.value;
    EXPECT_EQ(data, c.value);
    EXPECT_EQ(position, c.position) << c.value;
  }
  // Exactly the maximum is fine.
  useProfile(kFargo, {"", field("BadgeNo"), ""});
  editTrack(1, [&](MagneticTrack& track) { track.totalLength = 0; });
  db.table().setFieldText(1, digits37);
  zString data;
  int position = -1;
  EXPECT_EQ(output().buildTrack(1, data, position), std::optional<zString>("~2;" + digits37 + "?"));

  // An empty merge result is an error with no data.
  useProfile(kFargo, {"", field("Empty"), ""});
  EXPECT_EQ(output().buildTrack(1, data, position), std::nullopt);
  EXPECT_EQ(data, "");
}

TEST_F(Magnetic, PassthroughProfilesSendLengthPrefixedBuffers) {
  // Datacard: line mode 0, one buffer for the whole stripe.
  useProfile(kDatacard, {field("Name"), field("BadgeNo"), ""});
  Sent sent = encodeOnPrinter();
  EXPECT_EQ(sent.answer, 0);
  EXPECT_EQ(sent.passthrough, buffer("[ (#1SMITH#21234) 2 option [ 0 3 option "));
  EXPECT_EQ(sent.text.find("SMITH"), std::string::npos);

  sent = encodeOnPrinter(true);
  EXPECT_EQ(sent.passthrough, buffer("[ (#1SMITH#21234) 2 option [ 1 3 option \ncurrentfile 65535 string\n{\n2 copy "
                                     "readstring { pop } { exit } ifelse\n} loop "));

  // With filling the data is as long as the total length.
  useProfile(kDatacard, {"", field("BadgeNo"), ""}, true);
  sent = encodeOnPrinter();
  EXPECT_EQ(sent.passthrough, buffer("[ (#2" + std::string(33, '0') + "1234) 2 option [ 0 3 option "));

  // Line mode 1 with passthrough: each piece its own buffer, empty ones left out.
  useProfile(kFargo, {field("Name"), "", field("BadgeNo")});
  MagneticData settings = db.descriptor().magnetic();
  settings.passthrough = 1;
  settings.endText = "END";
  db.descriptor().setMagnetic(settings);
  sent = encodeOnPrinter();
  EXPECT_EQ(sent.passthrough, buffer("~1%SMITH?") + buffer("~3;1234?") + buffer("END"));
}

TEST_F(Magnetic, TextProfilesPrintTheTracksOnThePage) {
  useProfile(kFargo, {"", field("BadgeNo"), ""}, true);
  editTrack(1, [&](MagneticTrack& track) { track.totalLength = 8; });
  Sent sent = encodeOnPrinter();
  EXPECT_EQ(sent.answer, 0);
  EXPECT_EQ(sent.passthrough, "");
  EXPECT_NE(sent.text.find("~2;00001234?"), std::string::npos) << sent.text;

  // Encode-only output adds the profile's extra lines.
  useProfile(kEltron, {field("Name"), "", ""});
  sent = encodeOnPrinter(true);
  EXPECT_NE(sent.text.find("~1SMITH"), std::string::npos) << sent.text;
  EXPECT_NE(sent.text.find("~C0&E*"), std::string::npos) << sent.text;
  EXPECT_NE(sent.text.find("~C0MO"), std::string::npos) << sent.text;
  sent = encodeOnPrinter(false);
  EXPECT_EQ(sent.text.find("~C0MO"), std::string::npos) << sent.text;
}

// The print run shows the text (its box is tested there).
TEST_F(Magnetic, AnInvalidTrackAnswersWhyAndSendsNothing) {
  useProfile(kDatacard, {field("Name"), field("BadgeNo"), ""});
  db.table().setFieldText(1, "12A4");
  Sent sent = encodeOnPrinter();
  EXPECT_EQ(sent.answer, 1);
  EXPECT_EQ(sent.passthrough, "");
  ASSERT_TRUE(sent.refusal);
  EXPECT_EQ(sent.refusal->track, 1);
  const zString text = sent.refusal->text();
  EXPECT_NE(text.find("track 2."), std::string::npos) << text;
  EXPECT_NE(text.find("following data: 12|A4"), std::string::npos) << text;

  useProfile(kDatacard, {field("Empty"), "", ""});
  sent = encodeOnPrinter();
  EXPECT_EQ(sent.answer, 1);
  ASSERT_TRUE(sent.refusal);
  EXPECT_EQ(sent.refusal->text(),
            "Invalid data for magnetic encoding on track 1. The associated data field is empty.");
  EXPECT_TRUE(responder.messages().empty());
}

TEST_F(Magnetic, OnlyAPrinterDisplayReceivesData) {
  useProfile(kDatacard, {field("Empty"), field("BadgeNo"), ""});
  MemoryDisplay preview(100, 100, 96);
  EXPECT_EQ(output().encode(preview, false), std::nullopt);
  EXPECT_TRUE(responder.messages().empty());

  // Nothing assigned anywhere: nothing is sent.
  useProfile(kDatacard, {"", "", ""});
  EXPECT_EQ(encodeOnPrinter().passthrough, "");
}

}  // namespace
