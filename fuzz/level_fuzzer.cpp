// libFuzzer target: loads any bytes as a level, and saves and reloads what loads.
// The first byte chooses the file name (1-7: the generation's extension).
#include <cstddef>
#include <cstdint>
#include <string>

#include "level/messages.h"
#include "level/trlevel.h"

namespace {
const char* const kNames[] = {"f.phd", "f.tub", "f.tr2", "f.trg", "f.tr2", "f.tr4", "f.trc"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static bool quiet = (ruvik::SetMessageHandler([](const std::string&) {}), true);
  (void)quiet;
  const std::string name = kNames[data[0] % 7];
  ruvik::Ttrlevel level;
  try {
    if (level.LoadFromMemory(data + 1, size - 1, name) != 0) return 0;
    const ruvik::Bytes saved = level.SaveToMemory(name);
    ruvik::Ttrlevel again;
    again.LoadFromMemory(saved.data(), saved.size(), name);
  } catch (const ruvik::LevelError&) {
  } catch (const ruvik::FileError&) {
  } catch (const ruvik::ZlibError&) {  // a container inflating past the bound
  }
  return 0;
}
