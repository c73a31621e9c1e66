// libFuzzer target: a level that loads saves to a file that loads to the
// same content, and saving that file again gives the same bytes.
// The first byte chooses the file name (1-7: the generation's extension).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "level/messages.h"
#include "level/trlevel.h"
#include "tests/support/same_content.h"

namespace {
const char* const kNames[] = {"f.phd", "f.tub", "f.tr2", "f.trg", "f.tr2", "f.tr4", "f.trc"};

[[noreturn]] void Fault(const char* what, const std::string& detail) {
  std::fprintf(stderr, "round trip fault: %s %s\n", what, detail.c_str());
  std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static bool quiet = (ruvik::SetMessageHandler([](const std::string&) {}), true);
  (void)quiet;
  const std::string name = kNames[data[0] % 7];
  ruvik::Ttrlevel first;
  try {
    if (first.LoadFromMemory(data + 1, size - 1, name) != 0) return 0;
  } catch (const ruvik::LevelError&) {
    return 0;
  } catch (const ruvik::FileError&) {
    return 0;
  } catch (const ruvik::ZlibError&) {  // a container inflating past the bound
    return 0;
  }
  const ruvik::Bytes saved = first.SaveToMemory(name);
  ruvik::Ttrlevel second;
  try {
    if (second.LoadFromMemory(saved.data(), saved.size(), name) != 0) Fault("not loaded", "");
  } catch (const std::exception& e) {
    Fault("reload failed:", e.what());
  }
  const std::string difference = content::Difference(first, second);
  if (!difference.empty()) Fault("content differs:", difference);
  if (second.SaveToMemory(name) != saved) Fault("second save differs", "");
  return 0;
}
