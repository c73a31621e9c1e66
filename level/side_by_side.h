// Independent jobs run on the calling thread and one worker thread.
#pragma once

#include <cstddef>
#include <functional>

namespace ruvik {

// Work over fewer bytes than this is not worth a thread: starting one costs
// more than it saves.
constexpr size_t kSideBySideFrom = size_t(1) << 20;

// Runs job(0) ... job(count - 1), each once, taken in index order by this
// thread and, when `share` is true, by one worker thread beside it: put the
// largest jobs first so that the two finish together. Returns when all have
// run; an exception of a job is passed on (the first to end, after both
// threads stopped). Without a thread to be had, this thread runs them all.
void RunSideBySide(size_t count, const std::function<void(size_t)>& job, bool share);

}  // namespace ruvik
