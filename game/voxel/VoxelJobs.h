#pragma once
// The voxel jobs' view of background work: run a body over `count` items, in parallel or in one
// sequence, on worker threads, and wait for it. One place, so the backend is one line to swap.
#include <functional>
#include <exception>
#include <memory>

#include "engine/jobs/Jobs.h"

namespace rb::voxeljobs {

// Worker threads a parallel For may use (0 = one per hardware thread). Benchmarks pin it.
void SetWorkerCount(int n);

// Runs body(0..count-1). Parallel: items are spread over the hardware threads in batches.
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
