// What the windows tell of a template file: a file that cannot be read, and
// each picture it names that is found nowhere.
#include "windows/editor/DesignDialogs.h"
#include "platform/framework/Responder.h"
#include "tests/design/RectangleBytes.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace {

TEST(DesignFileMessages, TheWindowTellsWhatTheReaderFound) {
  TempDir dir;
  fw::ScriptedResponder responder;

  const std::string unreadable = dir.file("Cut.ctm");
  ByteBuilder().raw("Marq").writeTo(unreadable);
  EXPECT_EQ(openDesignFile(unreadable), nullptr);
  ASSERT_EQ(responder.messages().size(), 1u);
  std::string upper = unreadable;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  EXPECT_EQ(responder.messages()[0].headerId, 26012);
  EXPECT_EQ(responder.messages()[0].message, upper);
  EXPECT_EQ(responder.messages()[0].helpId, 0);
  EXPECT_EQ(responder.messages()[0].style, 32);

  // A design whose front names a picture that is nowhere: it opens, and
  // the picture's name is told.
  Fields front;
  front.right = 300, front.bottom = 180;
  front.kind = -1;
  front.bitmap = "D:\\pictures\\missing.bmp";
  ByteBuilder b;
  b.firstRef(0, "Card").str("Marquellinor Badge Design File").i32(3).i32(1).u32(0);
  b.firstRef(1, "DataRectangle");
  currentRectangle(b, front);
  b.nullRef();
  b.writeTo(dir.file("t.ctm"));
  EXPECT_NE(openDesignFile(dir.file("t.ctm")), nullptr);
  ASSERT_EQ(responder.messages().size(), 2u);
  EXPECT_EQ(responder.messages()[1].headerId, 25117);
  EXPECT_EQ(responder.messages()[1].message, "missing.bmp");
  EXPECT_EQ(responder.messages()[1].helpId, 10000);
  EXPECT_EQ(responder.messages()[1].style, 32);
}

}  // namespace
