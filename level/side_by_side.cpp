#include "level/side_by_side.h"

#include <atomic>
#include <future>
#include <system_error>

namespace ruvik {

void RunSideBySide(size_t count, const std::function<void(size_t)>& job, bool share) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t k; (k = next.fetch_add(1)) < count;) job(k);
  };
  std::future<void> worker;
  if (share && count > 1) {
    try {
      worker = std::async(std::launch::async, work);
    } catch (const std::system_error&) {
      // No thread to be had: this thread runs them all.
    }
  }
  // The worker's future waits for it on every way out of here, so the jobs
  // never outlive what they refer to.
  work();
  if (worker.valid()) worker.get();
}

}  // namespace ruvik
