/*
 * Checks how RunSideBySide hands out jobs. With no WorkerGroup joined, it starts a thread of its
 * own. A thread that joined a group through JoinWorkerGroup passes jobs only to the group's other
 * members, which take them while inside HelpUntilAllDone. Every member must also call
 * HelpUntilAllDone before leaving, so that a helper blocked there can return and be joined.
 */
#include "level/side_by_side.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

using namespace ruvik;

// Runs two jobs side by side, each waiting a while for the other to start, and
// returns how many threads ran them.
size_t ThreadsThatRanTwoJobs() {
  std::mutex lock;
  std::condition_variable started;
  std::set<std::thread::id> threads;
  int running = 0;
  RunSideBySide(
      2,
      [&](size_t) {
        std::unique_lock<std::mutex> hold(lock);
        threads.insert(std::this_thread::get_id());
        ++running;
        started.notify_all();
        // The wait ends early once both jobs have counted themselves. If one thread runs both
        // jobs, the first waits out the full 300 ms, and the set ends up with a single id.
        started.wait_for(hold, std::chrono::milliseconds(300), [&] { return running == 2; });
      },
      true);
  return threads.size();
}

TEST(SideBySide, AWorkerGroupSharesJobsAmongItsThreadsAndStartsNone) {
  EXPECT_EQ(ThreadsThatRanTwoJobs(), 2u) << "alone, a worker thread is started";
  {
    WorkerGroup alone(1);
    JoinWorkerGroup member(&alone);
    EXPECT_EQ(ThreadsThatRanTwoJobs(), 1u) << "a group of one thread";
    alone.HelpUntilAllDone();
  }
  WorkerGroup pair(2);
  // The helper is the group's second member, and it takes jobs only while it is blocked in
  // HelpUntilAllDone.
  std::thread helper([&] {
    JoinWorkerGroup member(&pair);
    pair.HelpUntilAllDone();
  });
  size_t threads = 0;
  {
    JoinWorkerGroup member(&pair);
    threads = ThreadsThatRanTwoJobs();
    pair.HelpUntilAllDone();  // lets the helper end
  }
  helper.join();
  EXPECT_EQ(threads, 2u) << "the other member of a group of two helped";
  EXPECT_EQ(ThreadsThatRanTwoJobs(), 2u) << "out of the group again";
}

TEST(SideBySide, AGroupWhoseOtherMembersWithdrewEndsWithItsLastMember) {
  WorkerGroup group(3);
  group.Withdraw(2);  // their threads could not be started
  JoinWorkerGroup member(&group);
  EXPECT_EQ(ThreadsThatRanTwoJobs(), 1u);
  group.HelpUntilAllDone();  // returns: nobody else is left to wait for
}

TEST(SideBySide, AJobsExceptionReachesTheRunsOwnerAfterItsHelpersStopped) {
  WorkerGroup pair(2);
  std::thread helper([&] {
    JoinWorkerGroup member(&pair);
    pair.HelpUntilAllDone();
  });
  {
    JoinWorkerGroup member(&pair);
    EXPECT_THROW(RunSideBySide(
                     8,
                     [](size_t k) {
                       std::this_thread::sleep_for(std::chrono::milliseconds(2));
                       // Job 3 throws while the other jobs are still sleeping or queued.
                       // EXPECT_THROW passing means the exception is raised again on the thread
                       // that called RunSideBySide.
                       if (k == 3) throw std::runtime_error("job failed");
                     },
                     true),
                 std::runtime_error);
    pair.HelpUntilAllDone();
  }
  helper.join();
}

}  // namespace
