#pragma once
// The voxel jobs' view of background work: run a body over `count` items, in parallel or in one
// sequence, on worker threads, and wait for it. One place, so the backend is one line to swap.
#include <functional>
#include <exception>
#include <memory>

#include "engine/jobs/Jobs.h"

namespace rb::voxeljobs {

// Runs body(0..count-1) and returns when all have run. Parallel: batches of `batch` items go to
// the engine's workers (one per core the process may use; `taskset` narrows them); otherwise, or
// with a single worker, or with no more than one batch, all run on the calling thread. The first
// exception of a body is rethrown.
void For(int count, int batch, bool parallel, const std::function<void(int)>& body);

// A scheduled piece of work on the engine's workers that can be polled and waited for. The job's
// exception is kept and rethrown by Complete(), so the mesh builder can report it.
class Handle {
 public:
  Handle() = default;
  Handle(JobHandle job, std::shared_ptr<std::exception_ptr> error) : job_(std::move(job)), error_(std::move(error)) {}
  bool Valid() const { return job_.valid(); }
  bool IsCompleted() const;
  void Complete();  // waits; rethrows the job's exception once

 private:
  JobHandle job_;
  std::shared_ptr<std::exception_ptr> error_;
};

Handle Schedule(std::function<void()> work);

}  // namespace rb::voxeljobs
