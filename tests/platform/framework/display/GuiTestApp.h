// One QApplication for a test program, built before the first test and
// with the bundled test font registered, so that text measures do not
// depend on the fonts of the machine.
#pragma once

#include "platform/framework/display/Display.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <clocale>

inline const char* kTestFontFile = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
inline const char* kTestFontFace = "Liberation Sans";

class GuiTestApp : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) app_ = new QApplication(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    ASSERT_TRUE(zDisplay::registerFontFile(kTestFontFile));
  }
  // The application lives to process exit: Qt's font caches outlive tests.
 private:
  QApplication* app_ = nullptr;
};

inline const ::testing::Environment* const kGuiTestApp =
    ::testing::AddGlobalTestEnvironment(new GuiTestApp);
