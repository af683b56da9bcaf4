// The test program's QApplication, with the bundled test font registered so
// that text measures do not depend on the fonts of the machine.
#pragma once

#include "platform/framework/display/Display.h"
#include "tests/support/QtApp.h"

#include <clocale>

inline const char* kTestFontFile = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
inline const char* kTestFontFace = "Liberation Sans";

class TestFontEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    std::setlocale(LC_NUMERIC, "C");
    ASSERT_TRUE(zDisplay::registerFontFile(kTestFontFile));
  }
};

inline ::testing::Environment* const kTestFontEnvironment =
    ::testing::AddGlobalTestEnvironment(new TestFontEnvironment);
