/*
 * Builds design files byte by byte, loads them through Card or a single DataRectangle, and
 * compares both the fields read and the bytes written back. A Fields value describes one rectangle
 * and currentRectangle turns it into the current byte form, which serves as input in some tests
 * and as the expected output in others. Older forms are spelled out by hand, because the program
 * reads them but saves only the current one. Objects in a file are numbered in the order they
 * first appear, fonts included, so the numbers given to firstRef and currentRectangle have to
 * follow that order.
 */
#include "design/Card.h"
#include "platform/framework/Responder.h"
#include "tests/platform/framework/display/GuiTestApp.h"
#include "tests/design/RectangleBytes.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

// Has a font, which is an object of its own in the file. Callers therefore pass currentRectangle
// the number after the rectangle's: rectangle 1, font 2, and the next rectangle is 3.
Fields textRectangle() {
  Fields f;
  f.left = 10, f.top = 20, f.right = 200, f.bottom = 60;
  f.kind = 0;
  f.font = true;
  f.text[0] = 12, f.text[1] = 34, f.text[2] = 56;
  f.merge = "\xAB" "Name\xBB";
  f.justification = 1;
  f.hasBorder = 1;
  f.borderWidth = 3;
  f.shrink = 1;
  return f;
}

// The same rectangle that NewRectanglesAndCardsAreWrittenInTheCurrentForm builds through the
// constructor; a change here must be made there too. Symbology 11 is MSI Plessey, whose option 2
// would be lowered to 1 for a symbology with two options.
Fields barcodeRectangle() {
  Fields f;
  f.left = 10, f.top = 100, f.right = 290, f.bottom = 160;
  f.kind = 1;
  f.merge = "12345";
  f.symbology = 11, f.checkOption = 2, f.density = 1, f.quietZone = 30;
  f.upsideDown = 1;
  f.files = {"a.bmp", "b.bmp"};
  f.values = {"A", "B"};
  return f;
}

// Front and back differ only in their side, which lets the version 1 test use background(1) as the
// back expected from a copied front.
Fields background(int32_t side) {
  Fields f;
  f.right = 300, f.bottom = 180;
  f.kind = -1;
  f.side = side;
  f.roundness = 10;
  return f;
}

// A type-6 design: a text with a font, a bar code, both backgrounds.
std::string typeSixFile() {
  ByteBuilder b;
  // After the header come version 3, card type 6, the size 300 by 180 and the number of listed
  // rectangles. That count is 2, not 4: the front and back follow the list and are not counted.
  b.firstRef(0, "Card").str("Marquellinor Badge Design File").i32(3).i32(6).i32(300).i32(180).u32(2);
  b.firstRef(1, "DataRectangle");
  currentRectangle(b, textRectangle(), 2);
  b.firstRef(3, "DataRectangle");
  currentRectangle(b, barcodeRectangle());
  b.firstRef(4, "DataRectangle");
  currentRectangle(b, background(0));
  b.firstRef(5, "DataRectangle");
  currentRectangle(b, background(1));
  return b.bytes();
}

// The message boxes shown, as (string id of the first text, second text).
struct Messages {
  // Also checks the style of each box as it goes. With no boxes that check does not run and the
  // list is empty, which is what the tests here expect.
  std::vector<std::pair<int, zString>> shown() const {
    std::vector<std::pair<int, zString>> boxes;
    for (const fw::AskedItem& item : responder.messages()) {
      boxes.emplace_back(item.headerId, item.message);
      EXPECT_EQ(item.style, 32);
    }
    return boxes;
  }
  fw::ScriptedResponder responder;
};

// persist works in both directions and the stream decides which; this one is opened for writing.
std::string writeRectangle(const TempDir& dir, DataRectangle& r) {
  const std::string path = dir.file("rect.bin");
  {
    // The stream lives in a block of its own so that it is closed, and its bytes are in the file,
    // before the file is read back.
    ObjectStream out(path, true);
    r.persist(out);
    EXPECT_TRUE(out.good());
  }
  return readFileBytes(path);
}

void readRectangle(const std::string& bytes, DataRectangle& r) {
  ObjectStream in = ObjectStream::fromBytes(bytes);
  r.persist(in);
  EXPECT_TRUE(in.good());
  // Nothing may be left over. A form read with one field too few could otherwise still give
  // plausible values and pass.
  EXPECT_EQ(in.remaining(), 0u);
}

}  // namespace

TEST(DesignFile, TypeSixTemplateLoadsAndSavesByteForByte) {
  TempDir dir;
  const std::string path = dir.file("badge.ctm");
  const std::string fixture = typeSixFile();
  ByteBuilder().raw(fixture).writeTo(path);
  Messages messages;

  std::unique_ptr<Card> card(Card::loadDesignFile(path));
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(messages.shown().empty());
  EXPECT_EQ(card->cardType, 6);
  EXPECT_EQ(card->size(), (StreamSize{300, 180}));
  EXPECT_EQ(card->loaded, 1);
  // Four rectangles are in the file, but the two backgrounds go to front and back and not into
  // this list.
  ASSERT_EQ(card->rectangles.size(), 2u);
  const DataRectangle& text = *card->rectangles[0];
  EXPECT_EQ(text.kind, kKindText);
  EXPECT_EQ(text.textColour, (DisplayColor{12, 34, 56, 0}));
  EXPECT_EQ(text.backgroundColour, (DisplayColor{255, 255, 255, 0}));  // read colours are kind 0
  EXPECT_EQ(text.mergeText, "\xAB" "Name\xBB");
  ASSERT_NE(text.font, nullptr);
  EXPECT_STREQ(text.font->faceName, "Arial");
  EXPECT_EQ(text.font->weight, 700);
  EXPECT_EQ(text.font->italic, 1);
  EXPECT_EQ(text.font->pointSize, 120);
  EXPECT_EQ(text.borderWidth, 3u);
  EXPECT_EQ(text.shrinkToFit, 1);
  const DataRectangle& code = *card->rectangles[1];
  EXPECT_EQ(code.barcode.symbology, kMsiPlessey);
  EXPECT_EQ(code.barcode.checkOption, 2);  // the third MSI option stays
  EXPECT_EQ(code.barcode.density, 1);
  EXPECT_EQ(code.barcode.quietZone, 30u);
  ASSERT_EQ(code.multiFiles.count(), 2u);
  EXPECT_EQ(code.multiFiles.at(0), "a.bmp");
  EXPECT_EQ(code.multiFiles.at(1), "b.bmp");
  ASSERT_NE(card->back, nullptr);
  EXPECT_EQ(card->back->side, 1);

  // Saved under a second name, so the comparison cannot succeed merely because the original file
  // was left untouched.
  const std::string saved = dir.file("saved.ctm");
  ASSERT_TRUE(card->saveDesignFile(saved));
  EXPECT_EQ(hexBytes(readFileBytes(saved)), hexBytes(fixture));
}

// A template is replaced only when the new one is whole: a full disk (here
// the process's file size limit) keeps the old file, and a link planted at
// its name is replaced, never written through.
TEST(DesignFile, FailedOrRedirectedSavesKeepEveryFileAsItWas) {
  TempDir dir;
  const std::string path = dir.file("badge.ctm");
  Card card;
  // A small card is saved first, without a limit, to have an old file that the failing save could
  // damage.
  ASSERT_TRUE(card.saveDesignFile(path));
  const std::string before = readFileBytes(path);
  auto* text = new DataRectangle(kKindText, StreamPoint{0, 0}, StreamPoint{100, 40}, 0, 10);
  // 20000 characters go well past the 8192-byte limit below, so the save fails partway through and
  // not at the opening of the file.
  text->mergeText.assign(20000, 'x');
  card.addRectangle(text);
  {
    // Holds only for this block; the saves further down need the normal limit again.
    FileSizeLimit full(8192);
    EXPECT_FALSE(card.saveDesignFile(path));
  }
  EXPECT_EQ(hexBytes(readFileBytes(path)), hexBytes(before));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary is left";

  const std::string victim = dir.file("victim.txt");
  ByteBuilder().raw("keep").writeTo(victim);
  std::filesystem::create_symlink(victim, dir.file("linked.ctm"));
  // The result is not checked. What counts is that the file the link points to keeps its content.
  card.saveDesignFile(dir.file("linked.ctm"));
  EXPECT_EQ(readFileBytes(victim), "keep");
}

TEST(DesignFile, NewRectanglesAndCardsAreWrittenInTheCurrentForm) {
  TempDir dir;
  // Given as a corner and a size: 10 + 280 and 100 + 60 give the right edge 290 and bottom edge
  // 160 of barcodeRectangle.
  DataRectangle r(kKindBarcode, StreamPoint{10, 100}, StreamSize{280, 60}, 0, 10);
  r.mergeText = "12345";
  r.barcode = BarcodeData(kMsiPlessey, 2, 1, 1);
  r.barcode.quietZone = 30;
  r.upsideDown = 1;
  r.multiFiles[0] = "a.bmp";
  r.multiFiles[1] = "b.bmp";
  r.multiValues[0] = "A";
  r.multiValues[1] = "B";
  r.photoKey = 0;
  ByteBuilder expected;
  currentRectangle(expected, barcodeRectangle());
  EXPECT_EQ(hexBytes(writeRectangle(dir, r)), hexBytes(expected.bytes()));
}

TEST(DesignFile, OlderRectangleFormsReadWithTheirDefaults) {
  TempDir dir;
  // Version 0: a cRect of version 1 (no marker), the kind first, the
  // content kind, no flags; the oldest bar-code form.
  ByteBuilder v0;
  // The box starts at once with its left edge. The newer box form in the cases below puts 999, 999
  // and 2 before it.
  v0.i32(5).i32(6).i32(105).i32(56);
  // No -9999 comes first, which is how version 0 is told from later forms: the first number is
  // already the kind, here 2 for a bitmap. The colours follow in the order text, background,
  // border.
  v0.i32(2).i32(0).i32(0).rgb(1, 2, 3).rgb(4, 5, 6).rgb(7, 8, 9).i32(0).str("").str("pic").i32(1);
  v0.i32(16).i32(2).i32(0);  // old MSI number, option 2, low density
  v0.str("logo.bmp").i32(2);
  DataRectangle r0;
  readRectangle(v0.bytes(), r0);
  Fields e0;
  e0.left = 5, e0.top = 6, e0.right = 105, e0.bottom = 56;
  e0.kind = 2;
  e0.text[0] = 1, e0.text[1] = 2, e0.text[2] = 3;
  e0.background[0] = 4, e0.background[1] = 5, e0.background[2] = 6;
  e0.border[0] = 7, e0.border[1] = 8, e0.border[2] = 9;
  // Version 0 has no colours for lines or replacement. Both line colours take the border's 7, 8,
  // 9, and the replacement colour takes the background's 4, 5, 6.
  std::copy(e0.border, e0.border + 3, e0.vLine);
  std::copy(e0.border, e0.border + 3, e0.hLine);
  std::copy(e0.background, e0.background + 3, e0.replacement);
  e0.merge = "pic";  // a bitmap keeps its field name
  e0.rounded = 1;
  e0.symbology = 11, e0.checkOption = 2, e0.density = 0;
  e0.bitmap = "logo.bmp";
  e0.justification = 2;
  e0.filled = 1, e0.hasBorder = 1;  // no clear-background, no no-border flag
  // The old rectangle is saved again and compared whole in the current form, so a wrong default
  // shows up even in a field that has no check of its own.
  ByteBuilder c0;
  currentRectangle(c0, e0);
  EXPECT_EQ(hexBytes(writeRectangle(dir, r0)), hexBytes(c0.bytes()));

  // Version 3 texts: the merge text comes from the content kind.
  struct Case { int32_t contentKind; int32_t userItem; std::string merge; };
  // Content kind 0 puts the field name between the bytes AB and BB. Kind 1 picks a label by the
  // user item, 0 for Company and 5 for Country, and gives an empty text for the unknown item 9.
  // Kind 2 takes the fixed text. The literals are split after \x8B because the C that follows is a
  // hex digit and would become part of the escape.
  const Case cases[] = {{0, 0, "\xABName\xBB"}, {1, 0, "\x8B" "Company\x9B"}, {1, 5, "\x8B" "Country\x9B"},
                        {1, 9, ""}, {2, 0, "Fixed"}};
  for (const Case& k : cases) {
    ByteBuilder v3;
    v3.i32(999).i32(999).i32(2).i32(0).i32(0).i32(10).i32(10).u32(0).u32(1).i32(0).u32(0).u32(1).i32(0);
    // -9999 marks a rectangle with a version number, which comes next. Only the content kind and
    // the user item change between the cases; "Fixed" and "Name" are both stored each time, so the
    // reader has to choose.
    v3.i32(-9999).i32(3).i32(0).i32(k.contentKind).i32(0).rgb(0, 0, 0).rgb(9, 9, 9).rgb(0, 0, 255);
    v3.i32(k.userItem).str("Fixed").str("Name").i32(0);
    v3.i32(-2).i32(15).i32(0).i32(2).i32(0).u32(40);  // Codabar under its old number
    v3.str("").i32(0).i32(1).i32(1).i32(1).u32(4);    // justification, clear, no border, upside down, width
    DataRectangle r;
    readRectangle(v3.bytes(), r);
    EXPECT_EQ(r.mergeText, k.merge) << k.contentKind << " " << k.userItem;
    EXPECT_EQ(r.barcode.symbology, kCodabar);
    EXPECT_EQ(r.barcode.quietZone, 40u);
    // The file stores the opposite sense, clear background and no border, so a stored 1 becomes 0
    // here and in hasBorder.
    EXPECT_EQ(r.filled, 0);
    EXPECT_EQ(r.hasBorder, 0);
    EXPECT_EQ(r.reserved2, 1);
    EXPECT_EQ(r.upsideDown, 1);
    EXPECT_EQ(r.borderWidth, 4u);
    // Version 3 stores a single width, 4, which serves for the border and the vertical lines
    // alike.
    EXPECT_EQ(r.verticalLineWidth, 4u);
    EXPECT_EQ(r.replacementColour, (DisplayColor{9, 9, 9, 0}));
    // Neither the roundness nor the grey wash is in the version 3 bytes; 10 and -1 are the values
    // a rectangle has without them.
    EXPECT_EQ(r.roundness, 10u);
    EXPECT_EQ(r.greyWash, -1);
  }

  // Version 9 has one extra string after the reserved items; version 11
  // adds the multi-bitmap arrays and has none.
  for (int version : {8, 9, 10, 11}) {
    ByteBuilder b;
    b.i32(999).i32(999).i32(2).i32(0).i32(0).i32(10).i32(10).u32(0).u32(1).i32(0).u32(0).u32(1).i32(0);
    b.i32(-9999).i32(version).i32(7).i32(0).rgb(0, 0, 0).rgb(0, 0, 0).rgb(0, 0, 0).str("sel").i32(0);
    b.i32(-3).i32(0).i32(0).i32(2).i32(0).u32(25).str("x.bmp");
    if (version >= 11) b.u32(1).u32(1).str("one.bmp").u32(1).u32(1).str("1");
    // Grey wash 30 and backdrop tolerance 40 are two-byte numbers among four-byte ones. Read at
    // the wrong width, they would shift everything after them.
    b.i32(0).i32(0).i32(1).i32(0).u32(2).u32(77).u32(20).i32(1).i16(30).i16(40).i32(1).i32(5).i32(0);
    // A reader that did not skip this string would leave bytes over and fail the check in
    // readRectangle.
    if (version == 9) b.str("skipped");
    DataRectangle r;
    readRectangle(b.bytes(), r);
    EXPECT_EQ(r.kind, kKindMultiBitmap) << version;
    EXPECT_EQ(r.photoKey, 77u);
    EXPECT_EQ(r.roundness, 20u);
    EXPECT_EQ(r.side, 1);
    EXPECT_EQ(r.greyWash, 30);
    EXPECT_EQ(r.backdropTolerance, 40);
    EXPECT_EQ(r.hiddenOnBadge, 1);
    EXPECT_EQ(r.reserved1, 5);
    EXPECT_EQ(r.hasBorder, 0);  // the no-border flag was set
    EXPECT_EQ(r.filled, 1);
    // The arrays must stay empty before version 11, as nothing in those files fills them.
    EXPECT_EQ(r.multiFiles.count(), version >= 11 ? 1u : 0u);
  }
}

TEST(DesignFile, BarcodeSettingsOfEveryFormAreConverted) {
  // The first stored number selects the form: -1, -2 or -3 is a marker, and anything else is
  // already the symbology of the oldest form. Only -3 uses the present numbering, so 9 means
  // EAN-13 after -2 but Code 128 after -3. Forms without a quiet zone get 25, and an option the
  // symbology lacks is lowered to its highest one.
  struct Case { std::vector<int32_t> stored; int32_t symbology, option, density; uint32_t quietZone; };
  const Case cases[] = {
      {{15, 1, 0}, kCodabar, 1, 0, 25},                  // oldest: no reserved, no quiet zone
      {{-1, 16, 2, 1, 0}, kMsiPlessey, 2, 1, 25},        // MSI keeps its third option
      {{-2, 15, 0, 2, 0, 40}, kCodabar, 0, 2, 40},
      {{-2, 9, 2, 2, 0, 40}, kEan13, 1, 2, 40},          // option 2 of a two-option symbology is 1
      {{-3, 15, 1, 1, 0, 30}, 15, 1, 1, 30},             // marker -3: taken as stored
      {{-3, 9, 1, 2, 0, 25}, kCode128, 0, 2, 25},        // Code 128 has no check option
      {{-3, 0, 2, 2, 0, 25}, kCode39, 1, 2, 25},
      {{-3, 11, 2, 2, 0, 25}, kMsiPlessey, 2, 2, 25},
  };
  for (const Case& k : cases) {
    ByteBuilder b;
    for (int32_t v : k.stored) b.i32(v);
    ObjectStream in = ObjectStream::fromBytes(b.bytes());
    BarcodeData d;
    d.persist(in);
    EXPECT_TRUE(in.good());
    // The forms differ in length, from three numbers to six, so one taken for another would leave
    // numbers over or run out of them.
    EXPECT_EQ(in.remaining(), 0u) << k.stored[0];
    EXPECT_EQ(d.symbology, k.symbology) << k.stored[0] << " " << k.stored[1];
    EXPECT_EQ(d.checkOption, k.option) << k.stored[0] << " " << k.stored[1];
    EXPECT_EQ(d.density, k.density);
    EXPECT_EQ(d.quietZone, k.quietZone);
  }
}

TEST(DesignFile, VersionOneCardGetsABackFromItsFrontAndIsSavedCurrent) {
  TempDir dir;
  Fields front = background(0);
  front.bitmap = "";
  ByteBuilder v1;
  // Only a front follows the empty list. There is no reference for a back, not even a null one.
  v1.firstRef(0, "Card").str("Marquellinor Card Design File").i32(1).u32(0).firstRef(1, "DataRectangle");
  currentRectangle(v1, front);
  v1.writeTo(dir.file("old.ctm"));
  std::unique_ptr<Card> card(Card::loadDesignFile(dir.file("old.ctm")));
  ASSERT_NE(card, nullptr);
  ASSERT_NE(card->back, nullptr);
  // The back has to be an object of its own. Sharing the front would make a change to one side
  // alter both.
  EXPECT_NE(card->back, card->front);
  EXPECT_EQ(card->back->side, 1);
  // The front is 300 by 180, so this size cannot have been taken from it.
  EXPECT_EQ(card->size(), (StreamSize{338, 213}));  // from the table

  ASSERT_TRUE(card->saveDesignFile(dir.file("new.ctm")));
  ByteBuilder current;
  // The new file has the other header text and version 3, but no size after card type 1; the type
  // 6 file does store its size.
  current.firstRef(0, "Card").str("Marquellinor Badge Design File").i32(3).i32(1).u32(0);
  current.firstRef(1, "DataRectangle");
  currentRectangle(current, front);
  current.firstRef(2, "DataRectangle");
  // The back made on loading is now written out as an object of its own, equal to the front except
  // for its side.
  currentRectangle(current, background(1));
  EXPECT_EQ(hexBytes(readFileBytes(dir.file("new.ctm"))), hexBytes(current.bytes()));
}

// The reader answers that the file is unreadable (the window shows 26012);
// it shows nothing itself.
TEST(DesignFile, UnreadableFilesAreAnsweredAsSuch) {
  TempDir dir;
  Messages messages;
  const std::string fixture = typeSixFile();
  // Every truncation.
  for (std::size_t n = 0; n < fixture.size(); ++n) {
    const std::string path = dir.file("cut.ctm");
    ByteBuilder().raw(std::string_view(fixture).substr(0, n)).writeTo(path);
    // Made anew for each length; otherwise an unreadable mark from an earlier cut would hide a
    // later one that was not reported.
    Card::FileProblems problems;
    EXPECT_EQ(Card::loadDesignFile(path, &problems), nullptr) << n;
    EXPECT_TRUE(problems.unreadable) << n;
  }

  // A missing file, an unknown class, and forms newer than this program.
  ByteBuilder unknown;
  unknown.firstRef(0, "Kard").str("x");
  unknown.writeTo(dir.file("unknown.ctm"));
  std::string newerRect = fixture;
  const std::string marker = ByteBuilder().i32(-9999).i32(13).bytes();
  // Changes the first rectangle only, from version 13 to 14. If the current version moves on, find
  // no longer matches and replace throws, so both numbers here must then be raised.
  newerRect.replace(newerRect.find(marker), marker.size(), ByteBuilder().i32(-9999).i32(14).bytes());
  ByteBuilder().raw(newerRect).writeTo(dir.file("newer-rect.ctm"));
  std::string newerCard = fixture;
  const std::string header = ByteBuilder().str("Marquellinor Badge Design File").i32(3).bytes();
  newerCard.replace(newerCard.find(header), header.size(),
                    ByteBuilder().str("Marquellinor Badge Design File").i32(4).bytes());
  ByteBuilder().raw(newerCard).writeTo(dir.file("newer-card.ctm"));
  std::string badType = fixture;
  // The version before the type and the width after it are part of the pattern, so that it matches
  // in the card's own fields and not at some other 6. Type 9 is then refused.
  const std::string type = ByteBuilder().i32(3).i32(6).i32(300).bytes();
  badType.replace(badType.find(type), type.size(), ByteBuilder().i32(3).i32(9).i32(300).bytes());
  ByteBuilder().raw(badType).writeTo(dir.file("bad-type.ctm"));
  for (const char* name : {"missing.ctm", "unknown.ctm", "newer-rect.ctm", "newer-card.ctm", "bad-type.ctm"}) {
    Card::FileProblems problems;
    EXPECT_EQ(Card::loadDesignFile(dir.file(name), &problems), nullptr) << name;
    EXPECT_TRUE(problems.unreadable) << name;
  }

  // Another class at the top: nothing, without a message.
  ByteBuilder rectOnly;
  // This file is sound but holds no Card. The result is null while unreadable stays false, so a
  // null result alone does not tell a caller that the file is damaged.
  rectOnly.firstRef(0, "DataRectangle");
  currentRectangle(rectOnly, background(0));
  rectOnly.writeTo(dir.file("rect.ctm"));
  Card::FileProblems problems;
  EXPECT_EQ(Card::loadDesignFile(dir.file("rect.ctm"), &problems), nullptr);
  EXPECT_FALSE(problems.unreadable);
  EXPECT_TRUE(messages.shown().empty());
}

// A damaged file can name one object in two places; the file is refused as
// unreadable, and nothing is freed twice.
TEST(DesignFile, AnObjectNamedTwiceIsRefused) {
  TempDir dir;
  Messages messages;
  ByteBuilder rect;
  currentRectangle(rect, textRectangle(), 2);
  ByteBuilder ownFont;
  // These must be exactly the bytes currentRectangle wrote for the font; otherwise find has no
  // match and replace throws.
  ownFont.firstRef(2, "myFontSpec");
  fontRecord(ownFont);
  std::string sharedFont = rect.bytes();
  // Puts a reference back to font 2 where the second rectangle would have its own font, so both
  // rectangles name the same object.
  sharedFont.replace(sharedFont.find(ownFont.bytes()), ownFont.size(), ByteBuilder().backRef(2).bytes());
  // Writes a card of type 0, which stores no size, up to the rectangle count. Each case adds the
  // list and then the front and back, null where they play no part.
  const auto card = [](uint32_t count) {
    return ByteBuilder().firstRef(0, "Card").str("Marquellinor Badge Design File").i32(3).i32(0).u32(count);
  };
  struct Case {
    const char* what;
    ByteBuilder bytes;
  };
  // A back reference is well formed in itself. What makes each file damaged is that two places
  // would own the same object.
  const Case cases[] = {
      {"a rectangle twice in the list", card(2).firstRef(1, "DataRectangle").raw(rect.bytes()).backRef(1).nullRef().nullRef()},
      {"a rectangle as the front too", card(1).firstRef(1, "DataRectangle").raw(rect.bytes()).backRef(1).nullRef()},
      {"one font for two rectangles",
       card(2).firstRef(1, "DataRectangle").raw(rect.bytes()).firstRef(3, "DataRectangle").raw(sharedFont)
           .nullRef().nullRef()},
  };
  for (const Case& c : cases) {
    c.bytes.writeTo(dir.file("twice.ctm"));
    Card::FileProblems problems;
    EXPECT_EQ(Card::loadDesignFile(dir.file("twice.ctm"), &problems), nullptr) << c.what;
    EXPECT_TRUE(problems.unreadable) << c.what;
  }
  EXPECT_TRUE(messages.shown().empty());
}

TEST(DesignFile, TemplatesFindBitmapsBesideThemAndClearPhotoKeys) {
  TempDir dir;
  Messages messages;
  ByteBuilder().raw("BM").writeTo(dir.file("Logo.BMP"));  // other case than stored
  Fields front = background(0);
  // The stored folder no longer matters: only the last part, logo.bmp, is looked for beside the
  // template.
  front.bitmap = "C:\\old place\\logo.bmp";
  // Built from the text rectangle, so it still has a font, which takes number 2 and makes the
  // photo number 3.
  Fields missing = textRectangle();
  missing.kind = kKindBitmap;
  missing.bitmap = "D:\\pictures\\missing.bmp";
  Fields photo = barcodeRectangle();
  photo.kind = kKindPhoto;
  photo.photoKey = 12;
  ByteBuilder b;
  b.firstRef(0, "Card").str("Marquellinor Badge Design File").i32(3).i32(1).u32(2);
  b.firstRef(1, "DataRectangle");
  currentRectangle(b, missing, 2);
  b.firstRef(3, "DataRectangle");
  currentRectangle(b, photo);
  b.firstRef(4, "DataRectangle");
  currentRectangle(b, front);
  // The back may be null in a version 3 file, and the card still loads.
  b.nullRef();
  b.writeTo(dir.file("t.ctm"));
  Card::FileProblems problems;
  std::unique_ptr<Card> card(Card::loadDesignFile(dir.file("t.ctm"), &problems));
  ASSERT_NE(card, nullptr);
  // The path found takes the spelling on disk, Logo.BMP, and not the stored one.
  EXPECT_EQ(card->front->bitmapPath, dir.file("Logo.BMP"));
  // A picture that is not found keeps its stored path, so loading the design does not lose where
  // it used to be.
  EXPECT_EQ(card->rectangles[0]->bitmapPath, "D:\\pictures\\missing.bmp");
  EXPECT_EQ(card->rectangles[1]->photoKey, 0u);
  EXPECT_FALSE(problems.unreadable);
  // Only the file name is reported, without its folder. The photo rectangle's a.bmp and b.bmp are
  // not in the folder either, but they are not listed. A missing picture does not make the design
  // unreadable.
  EXPECT_EQ(problems.missingPictures, std::vector<zString>{"missing.bmp"});
  EXPECT_TRUE(messages.shown().empty());
}
