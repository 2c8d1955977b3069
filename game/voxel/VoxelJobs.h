#pragma once
// The voxel jobs' view of background work: run a body over `count` items, in parallel or in one
// sequence, on worker threads, and wait for it. One place, so the backend is one line to swap.
#include <functional>
#include <future>
#include <memory>

namespace rb::voxeljobs {

// Worker threads a parallel For may use (0 = one per hardware thread). Benchmarks pin it.
void SetWorkerCount(int n);

// Runs body(0..count-1). Parallel: items are spread over the hardware threads in batches.
void For(int count, int batch, bool parallel, const std::function<void(int)>& body);

// A scheduled piece of work that can be polled and waited for.
class Handle {
 public:
  Handle() = default;
  explicit Handle(std::future<void> f) : future_(std::move(f)) {}
  bool Valid() const { return future_.valid(); }
  bool IsCompleted() const;
  void Complete();  // waits; rethrows the job's exception once

 private:
  std::future<void> future_;
};

Handle Schedule(std::function<void()> work);

}  // namespace rb::voxeljobs
