// Tlistmem: owned memory blocks filed under text keys, with binary search by
// key and reuse of emptied slots. The texture atlas keeps its entries in one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruvik {

class Tlistmem {
 public:
  struct tnode {
    std::string key;
    std::unique_ptr<uint8_t[]> data;
  };

  Tlistmem() { nodes.reserve(1024); }

  // Slots in the table, empty ones included.
  int32_t Count() const { return static_cast<int32_t>(nodes.size()); }
  // The block of a slot, or null for a bad index or an empty slot.
  void* Get(int32_t index) const;
  void* GetByKey(const std::string& key) const;
  const std::string* KeyOf(int32_t index) const;

  // Takes ownership of `data`.
  void Add(const std::string& key, std::unique_ptr<uint8_t[]> data);
  void Delete(int32_t index);
  void Sort();
  void Pack();
  void Clear();
  int32_t Find(const std::string& key) const;
  int32_t FindFirst(const std::string& key) const;

  bool sortOnInsert = false;
  int32_t freeCount() const { return static_cast<int32_t>(freeSlots.size()); }

 private:
  // Returns the index where the search stopped (low) and whether it matched.
  int32_t Search(const std::string& key, bool& matched) const;
  void SortTable();

  std::vector<std::unique_ptr<tnode>> nodes;
  std::vector<int32_t> freeSlots;
};

}  // namespace ruvik
