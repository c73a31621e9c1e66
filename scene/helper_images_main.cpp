// Writes the view's helper images into a folder (run by the build beside
// every program that shows the level view).
#include <QGuiApplication>
#include <cstdio>

#include "scene/helper_images.h"

// Runs during the build, also in sanitizer builds, where the window system's
// libraries leave blocks the leak checker would report.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ruvik-helper-images FOLDER\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (!ruvik::WriteHelperImages(argv[1])) {
    std::fprintf(stderr, "ruvik-helper-images: cannot write the images into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
