// Independent jobs run on the calling thread and one worker thread, or on
// the threads of a worker group.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace ruvik {

// Work over fewer bytes than this is not worth a thread: starting one costs
// more than it saves.
constexpr size_t kSideBySideFrom = size_t(1) << 20;

// Runs job(0) ... job(count - 1), each once, taken in index order by this
// thread and, when `share` is true, by one worker thread beside it: put the
// largest jobs first so that the two finish together. Returns when all have
// run; an exception of a job is passed on (the first to end, after both
// threads stopped). Without a thread to be had, this thread runs them all.
// On a thread of a WorkerGroup no thread is started: the jobs are open to
// the group's other threads instead (see WorkerGroup::Help).
void RunSideBySide(size_t count, const std::function<void(size_t)>& job, bool share);

// A fixed set of threads that share out work of their own (a folder check:
// one file at a time each) and help each other with it: a thread about to
// take new work first runs the jobs that side-by-side runs of the others
// still have open, so that work already started (and the memory it holds)
// ends first, and no thread is started beyond the set.
class WorkerGroup {
 public:
  explicit WorkerGroup(int members) : active_(members) {}
  // Runs open jobs of the others' side-by-side runs until none is left.
  void Help();
  // For a member with no work of its own left: helps until every member has
  // called this.
  void HelpUntilAllDone();
  // For members that will never join (their thread could not be started).
  void Withdraw(int members);

 private:
  struct Run;
  friend void RunSideBySide(size_t, const std::function<void(size_t)>&, bool);
  void RunShared(size_t count, const std::function<void(size_t)>& job);
  Run* TakeOpenRun();  // with lock_ held
  void Finish(Run& run);

  std::mutex lock_;
  std::condition_variable changed_;  // a run opened or ended, or a member finished
  std::vector<Run*> open_;
  int active_;
};

// While alive, this thread is a member of `group` (null: of none).
class JoinWorkerGroup {
 public:
  explicit JoinWorkerGroup(WorkerGroup* group);
  ~JoinWorkerGroup();
  JoinWorkerGroup(const JoinWorkerGroup&) = delete;
  JoinWorkerGroup& operator=(const JoinWorkerGroup&) = delete;

 private:
  WorkerGroup* previous_;
};

}  // namespace ruvik
