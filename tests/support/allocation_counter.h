// Counts the bytes allocated through operator new (current and peak), for
// the memory tests and benchmarks. Include it in exactly one file of a
// binary: it replaces the global operator new and delete.
#pragma once

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace allocation {

inline std::atomic<size_t> current{0}, peak{0};
constexpr size_t kHeader = 16;

inline void* Allocate(size_t n) {
  void* p = std::malloc(n + kHeader);
  if (!p) throw std::bad_alloc();
  std::memcpy(p, &n, sizeof n);
  const size_t now = current.fetch_add(n, std::memory_order_relaxed) + n;
  size_t seen = peak.load(std::memory_order_relaxed);
  while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
  }
  return static_cast<char*>(p) + kHeader;
}

inline void Release(void* p) {
  if (!p) return;
  char* base = static_cast<char*>(p) - kHeader;
  size_t n;
  std::memcpy(&n, base, sizeof n);
  current.fetch_sub(n, std::memory_order_relaxed);
  std::free(base);
}

// Peak bytes allocated while `f` runs, above what was allocated before.
template <typename F>
size_t PeakDuring(F f) {
  const size_t before = current.load();
  peak = before;
  f();
  return peak.load() - before;
}

}  // namespace allocation

void* operator new(size_t n) { return allocation::Allocate(n); }
void* operator new[](size_t n) { return allocation::Allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  try {
    return allocation::Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { allocation::Release(p); }
void operator delete[](void* p) noexcept { allocation::Release(p); }
void operator delete(void* p, size_t) noexcept { allocation::Release(p); }
void operator delete[](void* p, size_t) noexcept { allocation::Release(p); }
