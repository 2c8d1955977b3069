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
  // Whoever sets this first runs the job: a worker that picks it up, or a caller of Complete()
  // that finds it still queued (say behind long jobs on every worker) and runs it itself rather
  // than sleep until a worker comes free.
  std::atomic<bool> claimed{false};
  std::function<void(bool onWorker)> run;
  std::mutex mutex;
  std::condition_variable cv;

  bool Claim() { return !claimed.exchange(true, std::memory_order_acq_rel); }
  void RunAndFinish(bool onWorker) {
    run(onWorker);
    run = nullptr;
    Finish();
  }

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

void SerialBatches(int count, int batchSize, const std::function<void(int, int)>& fn) {
  batchSize = std::max(1, batchSize);
  for (int b = 0; b < count; b += batchSize) {
    try {
      fn(b, std::min(count, b + batchSize));
    } catch (...) {
      LogFailure("batch");
    }
  }
}

}  // namespace

bool JobHandle::IsCompleted() const { return !state_ || state_->done.load(std::memory_order_acquire); }

void JobHandle::Complete() {
  if (!state_ || state_->done.load(std::memory_order_acquire)) return;
  if (state_->Claim()) {
    state_->RunAndFinish(false);
    return;
  }
  std::unique_lock lock(state_->mutex);
  state_->cv.wait(lock, [&] { return state_->done.load(std::memory_order_acquire); });
}

namespace {

JobHandle Enqueue(std::function<void(bool onWorker)> run) {
  auto state = std::make_shared<detail::JobState>();
  state->run = std::move(run);
  Arena().enqueue([state] {
    if (state->Claim()) state->RunAndFinish(true);
  });
  return JobsAccess::Make(std::move(state));
}

}  // namespace

JobHandle Jobs::Schedule(std::function<void()> fn) {
  return Enqueue([f = std::move(fn)](bool) {
    try {
      if (f) f();
    } catch (...) {
      LogFailure("task");
    }
  });
}

JobHandle Jobs::ScheduleParallel(int count, int batchSize, std::function<void(int, int)> fn) {
  auto state = std::make_shared<detail::JobState>();
  if (count <= 0 || !fn) {
    state->Finish();
    return JobsAccess::Make(std::move(state));
  }
  return Enqueue([count, batchSize, f = std::move(fn)](bool onWorker) {
    // A waiting caller that claims the job runs its batches in turn: the workers are busy.
    if (onWorker) ForBatches(count, batchSize, f);
    else SerialBatches(count, batchSize, f);
  });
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
