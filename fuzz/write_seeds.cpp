// Writes the fixtures of every generation as fuzzer seeds into a folder.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/fixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_seeds FOLDER\n");
    return 1;
  }
  // Each of the seven codes writes three seeds: small fixtures without textiles, one with odd
  // layer triangle counts and one with the editor sound map, saved as seed-CODE-0 to seed-CODE-2.
  for (int code = 1; code <= 7; ++code) {
    fixture::Options small;
    small.textiles = 0;
    fixture::Options trcOdd = small;
    trcOdd.trcLayerTriangles = {3, 5, 1};
    fixture::Options editor = small;
    editor.tr4EditorSoundMap = true;
    const fixture::Options variants[] = {small, trcOdd, editor};
    int n = 0;
    for (const auto& o : variants) {
      fixture::Bytes file = fixture::MakeLevel(code, o);
      // With code - 1 in front, the fuzzers' data[0] % 7 picks index code - 1; code 6 gives index
      // 5, "f.tr4".
      file.insert(file.begin(), static_cast<uint8_t>(code - 1));  // the name byte
      std::ofstream(
          std::string(argv[1]) + "/seed-" + std::to_string(code) + "-" + std::to_string(n++),
          std::ios::binary)
          .write(reinterpret_cast<const char*>(file.data()), file.size());
    }
  }
  return 0;
}
