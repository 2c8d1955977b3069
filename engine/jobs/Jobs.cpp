#include "engine/jobs/Jobs.h"

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>

#include "engine/core/Log.h"

namespace rb {
namespace detail {

struct JobState {
  std::atomic<bool> done{false};
  std::mutex mutex;
  std::condition_variable cv;

  void Finish() {
    {
      std::lock_guard lock(mutex);
      done.store(true, std::memory_order_release);
    }
    cv.notify_all();
  }
};

}  // namespace detail

struct JobsAccess {
  static JobHandle Make(std::shared_ptr<detail::JobState> s) { return JobHandle(std::move(s)); }
};

namespace {

// One worker per core, in our own arena with no slot held back for the main thread: the main
// thread keeps running the frame (or blocks in Complete()) while every core works on jobs. By
// default TBB makes one worker fewer than there are cores, expecting the caller to join in; the
// global limit is raised by one so the arena really gets a worker per core.
tbb::task_arena& Arena() {
  static const int cores = std::max(1, tbb::info::default_concurrency());
  static tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                                   static_cast<std::size_t>(cores) + 1);
  static tbb::task_arena arena(cores, 0);
  return arena;
}

void LogFailure(const char* what) {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error("Job ", what, " failed: ", e.what());
  } catch (...) {
    Log::Error("Job ", what, " failed with an unknown exception");
  }
}

void ForBatches(int count, int batchSize, const std::function<void(int, int)>& fn) {
  if (count <= 0) return;
  batchSize = std::max(1, batchSize);
  // simple_partitioner with the grain size gives slices of at most batchSize items.
  tbb::parallel_for(
      tbb::blocked_range<int>(0, count, static_cast<std::size_t>(batchSize)),
      [&](const tbb::blocked_range<int>& r) {
        try {
          fn(r.begin(), r.end());
        } catch (...) {
          LogFailure("batch");
        }
      },
      tbb::simple_partitioner());
}

}  // namespace

bool JobHandle::IsCompleted() const { return !state_ || state_->done.load(std::memory_order_acquire); }

void JobHandle::Complete() {
  if (!state_ || state_->done.load(std::memory_order_acquire)) return;
  std::unique_lock lock(state_->mutex);
  state_->cv.wait(lock, [&] { return state_->done.load(std::memory_order_acquire); });
}

JobHandle Jobs::Schedule(std::function<void()> fn) {
  auto state = std::make_shared<detail::JobState>();
  Arena().enqueue([state, f = std::move(fn)] {
    try {
      if (f) f();
    } catch (...) {
      LogFailure("task");
    }
    state->Finish();
  });
  return JobsAccess::Make(std::move(state));
}

JobHandle Jobs::ScheduleParallel(int count, int batchSize, std::function<void(int, int)> fn) {
  auto state = std::make_shared<detail::JobState>();
  if (count <= 0 || !fn) {
    state->Finish();
    return JobsAccess::Make(std::move(state));
  }
  Arena().enqueue([state, count, batchSize, f = std::move(fn)] {
    ForBatches(count, batchSize, f);
    state->Finish();
  });
  return JobsAccess::Make(std::move(state));
}

JobHandle Jobs::ScheduleParallelFor(int count, int batchSize, std::function<void(int)> fn) {
  return ScheduleParallel(count, batchSize, [f = std::move(fn)](int b, int e) {
    for (int i = b; i < e; ++i) f(i);
  });
}

void Jobs::Run(const std::function<void()>& fn) {
  try {
    if (fn) fn();
  } catch (...) {
    LogFailure("task");
  }
}

void Jobs::RunParallel(int count, int batchSize, const std::function<void(int, int)>& fn) {
  if (count <= 0 || !fn) return;
  Arena().execute([&] { ForBatches(count, batchSize, fn); });
}

int Jobs::WorkerCount() { return Arena().max_concurrency(); }

}  // namespace rb
