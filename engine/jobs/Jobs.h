#pragma once
// Work on worker threads. A job is either one function or a function over N items handed out in
// batches; scheduling returns a handle the caller completes (waits for) before using the results.
// A job that throws is logged and counts as completed; Complete() never rethrows.
// Jobs must not wait on other jobs from inside a job.
#include <functional>
#include <memory>

namespace rb {

namespace detail {
struct JobState;
}

class JobHandle {
 public:
  JobHandle() = default;  // an empty handle is already complete
  bool IsCompleted() const;
  // Blocks until the job has finished. A job that no worker has picked up yet runs on the calling
  // thread instead (in order, batch by batch). Safe to call more than once and from several threads.
  void Complete();
  bool valid() const { return state_ != nullptr; }

 private:
  friend struct JobsAccess;
  explicit JobHandle(std::shared_ptr<detail::JobState> s) : state_(std::move(s)) {}
  std::shared_ptr<detail::JobState> state_;
};

struct Jobs {
  // Calls fn(begin, end) over [0, count) in slices of at most batchSize items, on worker threads.
  static JobHandle ScheduleParallel(int count, int batchSize, std::function<void(int begin, int end)> fn);
  // Calls fn(i) once for every i in [0, count).
  static JobHandle ScheduleParallelFor(int count, int batchSize, std::function<void(int index)> fn);
  // Runs fn on a worker thread.
  static JobHandle Schedule(std::function<void()> fn);
  // Run to completion at once (the calling thread takes part).
  static void Run(const std::function<void()>& fn);
  static void RunParallel(int count, int batchSize, const std::function<void(int begin, int end)>& fn);
  // Threads that run jobs (follows the machine's cores).
  static int WorkerCount();
};

}  // namespace rb
