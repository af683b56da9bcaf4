// One QApplication for a whole test program (offscreen in CTest).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

// GoogleTest runs SetUp before the first test and TearDown after the last, so one QApplication
// spans them all.
class QtAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // QApplication keeps references to these, so they must outlive it.
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  QApplication* app_ = nullptr;
};

inline ::testing::Environment* const kQtAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);
