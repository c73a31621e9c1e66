// The window tests run in one QApplication, with settings in a folder of
// their own so that no user's settings are read or written.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QDir>
#include <filesystem>

int main(int argc, char** argv) {
  std::string pattern = (std::filesystem::temp_directory_path() / "ruvik-settings-XXXXXX").string();
  const std::string config = mkdtemp(pattern.data());
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::filesystem::remove_all(config);
  return result;
}
