// A fresh settings folder for programs that open the window in tests and
// benchmarks, so that no user's settings are read or written. Make it before
// the QApplication; the folder goes with it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

struct ScratchSettings {
  std::string folder;
  ScratchSettings() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ruvik-settings-XXXXXX").string();
    folder = mkdtemp(pattern.data());
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  }
  ~ScratchSettings() { std::filesystem::remove_all(folder); }
  ScratchSettings(const ScratchSettings&) = delete;
  ScratchSettings& operator=(const ScratchSettings&) = delete;
};
