/*
 * Keeps owned blocks in a vector of nodes. Delete empties a slot and records its index in
 * freeSlots, and Add reuses the most recently freed slot before appending. Sorting puts empty
 * slots first and then keys in byte order. Search relies on that layout and binary-searches from
 * index freeCount onward. Sort sets up this layout by sorting the table and renumbering freeSlots
 * to the leading indices.
 */
#include "render/memlist.h"

#include <algorithm>

namespace ruvik {

namespace {
// Empty slots sort first; keys byte by byte, a prefix first.
bool SlotLess(const std::unique_ptr<Tlistmem::tnode>& a,
              const std::unique_ptr<Tlistmem::tnode>& b) {
  // Two empty slots compare equal, and an empty slot comes before any node. The stable sort keeps
  // equal keys in insertion order.
  if (!a || !b) return !a && b;
  return a->key < b->key;  // byte by byte, a prefix first
}
}  // namespace

void* Tlistmem::Get(int32_t index) const {
  if (index < 0 || index >= Count() || !nodes[index]) return nullptr;
  return nodes[index]->data.get();
}

const std::string* Tlistmem::KeyOf(int32_t index) const {
  if (index < 0 || index >= Count() || !nodes[index]) return nullptr;
  return &nodes[index]->key;
}

void* Tlistmem::GetByKey(const std::string& key) const { return Get(Find(key)); }

void Tlistmem::Add(const std::string& key, std::unique_ptr<uint8_t[]> data) {
  auto node = std::make_unique<tnode>(tnode{key, std::move(data)});
  if (!freeSlots.empty()) {
    // The last freed index is reused, so lookup by index sees the new node in that old slot.
    nodes[freeSlots.back()] = std::move(node);
    freeSlots.pop_back();
  } else {
    nodes.push_back(std::move(node));
  }
  if (sortOnInsert) SortTable();
}

void Tlistmem::Delete(int32_t index) {
  if (index < 0 || index >= Count() || !nodes[index]) return;
  nodes[index].reset();
  freeSlots.push_back(index);
  if (sortOnInsert) SortTable();
}

void Tlistmem::SortTable() { std::stable_sort(nodes.begin(), nodes.end(), SlotLess); }

void Tlistmem::Sort() {
  SortTable();
  const size_t n = freeSlots.size();
  // After sorting, the n empty slots are exactly indices 0..n-1, so two empties give freeSlots {0,
  // 1}.
  for (size_t i = 0; i < n; ++i) freeSlots[i] = static_cast<int32_t>(i);
}

void Tlistmem::Pack() {
  // Removing the empty slots shifts every later node down, so any index held from before is stale.
  nodes.erase(std::remove(nodes.begin(), nodes.end(), nullptr), nodes.end());
  nodes.shrink_to_fit();
  freeSlots.clear();
}

void Tlistmem::Clear() {
  nodes.clear();
  freeSlots.clear();
}

int32_t Tlistmem::Search(const std::string& key, bool& matched) const {
  // The search starts at freeCount to skip the empty slots that sorting put first.
  int32_t low = freeCount(), high = Count() - 1;
  matched = false;
  while (low <= high) {
    const int32_t mid = (low + high) / 2;
    const tnode* node = nodes[mid].get();  // empty slots sort before every key
    if (node && node->key == key) {
      int32_t i = mid;
      while (i > freeCount() && nodes[i - 1] && nodes[i - 1]->key == key) --i;
      matched = true;
      return i;
    }
    // An empty slot counts as less than any key, so the search moves right past it.
    if (!node || key > node->key) {
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  // Without a match, low is where the key would be inserted.
  return low;
}

int32_t Tlistmem::Find(const std::string& key) const {
  bool matched;
  const int32_t at = Search(key, matched);
  return matched ? at : -1;
}

// Returns the first index whose key is not less than the given key, matched or not, and -1 when no
// slot holds a node.
int32_t Tlistmem::FindFirst(const std::string& key) const {
  const bool anyNode =
      std::any_of(nodes.begin(), nodes.end(), [](const auto& n) { return n != nullptr; });
  if (!anyNode) return -1;
  bool matched;
  return Search(key, matched);
}

}  // namespace ruvik
