// Where the count fields of a level file stand: every field that states how
// many records follow (section counts, room counts, layer counts, the
// sample count) and the room data sizes, as a load reads them. Used by the
// structure-aware mutation test and the fuzzers' tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ruvik {

struct CountField {
  std::string name;          // "floor data", "room 3 vertices", "samples", ...
  uint64_t offset = 0;       // byte offset of the field
  int width = 0;             // 2 or 4 bytes, little-endian
  bool inLevelData = false;  // `offset` is in the inflated level data of a fourth-game file
};

// The count fields a load of `data` (named `fileName`) reads, in reading
// order. Empty when the file is no level; a file that follows no known
// layout gives the fields read before the parse gave up.
std::vector<CountField> ListCountFields(const uint8_t* data, size_t length,
                                        const std::string& fileName);

// The list the reader of this thread fills while ListCountFields runs
// (null otherwise).
std::vector<CountField>*& CountFieldRecorder();

}  // namespace ruvik
