#include "level/side_by_side.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <future>
#include <system_error>

namespace ruvik {

namespace {
thread_local WorkerGroup* tGroup = nullptr;
}

// One side-by-side run of a group member, open to the other members.
struct WorkerGroup::Run {
  const std::function<void(size_t)>* job = nullptr;
  size_t count = 0;
  std::atomic<size_t> next{0};
  int helpers = 0;  // under the group's lock
  std::mutex errorLock;
  std::exception_ptr error;

  bool HasOpenJobs() const { return next.load() < count; }
  void Work() {
    for (size_t k; (k = next.fetch_add(1)) < count;) {
      try {
        (*job)(k);
      } catch (...) {
        std::lock_guard<std::mutex> hold(errorLock);
        if (!error) error = std::current_exception();
        next.store(count);  // the others start no more of its jobs
      }
    }
  }
};

JoinWorkerGroup::JoinWorkerGroup(WorkerGroup* group) : previous_(tGroup) { tGroup = group; }
JoinWorkerGroup::~JoinWorkerGroup() { tGroup = previous_; }

WorkerGroup::Run* WorkerGroup::TakeOpenRun() {
  for (Run* run : open_) {
    if (run->HasOpenJobs()) {
      ++run->helpers;
      return run;
    }
  }
  return nullptr;
}

void WorkerGroup::Finish(Run& run) {
  std::lock_guard<std::mutex> hold(lock_);
  --run.helpers;
  changed_.notify_all();
}

void WorkerGroup::Help() {
  for (;;) {
    Run* run = nullptr;
    {
      std::lock_guard<std::mutex> hold(lock_);
      run = TakeOpenRun();
    }
    if (run == nullptr) return;
    run->Work();
    Finish(*run);
  }
}

void WorkerGroup::HelpUntilAllDone() {
  std::unique_lock<std::mutex> hold(lock_);
  --active_;
  changed_.notify_all();
  while (active_ > 0) {
    if (Run* run = TakeOpenRun()) {
      hold.unlock();
      run->Work();
      Finish(*run);
      hold.lock();
    } else {
      changed_.wait(hold);
    }
  }
}

void WorkerGroup::Withdraw(int members) {
  std::lock_guard<std::mutex> hold(lock_);
  active_ -= members;
  changed_.notify_all();
}

void WorkerGroup::RunShared(size_t count, const std::function<void(size_t)>& job) {
  Run run;
  run.job = &job;
  run.count = count;
  {
    std::lock_guard<std::mutex> hold(lock_);
    open_.push_back(&run);
    changed_.notify_all();
  }
  run.Work();
  {
    // Closed to new helpers; those already in finish their job first.
    std::unique_lock<std::mutex> hold(lock_);
    open_.erase(std::find(open_.begin(), open_.end(), &run));
    changed_.wait(hold, [&] { return run.helpers == 0; });
  }
  if (run.error) std::rethrow_exception(run.error);
}

void RunSideBySide(size_t count, const std::function<void(size_t)>& job, bool share) {
  if (tGroup != nullptr && share && count > 1) return tGroup->RunShared(count, job);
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
