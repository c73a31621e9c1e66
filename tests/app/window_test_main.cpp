// The window tests run in one QApplication, with settings in a folder of
// their own so that no user's settings are read or written.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/scratch_settings.h"

extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  const ScratchSettings settings;
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
