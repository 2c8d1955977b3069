/*
 * Runs loops over index ranges on short-lived threads, and single pieces of work on the engine's
 * job system. For hands out batches through a shared counter and returns once its threads have
 * joined. Schedule catches what the work throws into a slot shared with the Handle, from which
 * Complete rethrows it.
 */
#include "game/voxel/VoxelJobs.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace rb::voxeljobs {

namespace {
std::atomic<int> gWorkers{0};
}

void SetWorkerCount(int n) { gWorkers = n < 0 ? 0 : n; }

void For(int count, int batch, bool parallel, const std::function<void(int)>& body) {
  if (count <= 0) return;
  unsigned hw = gWorkers > 0 ? unsigned(gWorkers.load()) : std::max(1u, std::thread::hardware_concurrency());
  if (!parallel || hw == 1 || count <= batch) {
    for (int i = 0; i < count; ++i) body(i);
    return;
  }
  // A batch of 0 would never advance the shared counter, so the workers would not stop.
  batch = std::max(1, batch);
  std::atomic<int> next{0};
  std::exception_ptr error;
  std::mutex errorMutex;
  auto worker = [&] {
    for (;;) {
      int start = next.fetch_add(batch);
      if (start >= count) return;
      int end = std::min(count, start + batch);
      try {
        for (int i = start; i < end; ++i) body(i);
      } catch (...) {
        // Only the first exception is kept, and the batches not yet taken still run.
        std::lock_guard lock(errorMutex);
        if (!error) error = std::current_exception();
      }
    }
  };
  // At most one thread per batch: 10 items in batches of 4 need 3, the caller included, so 2 are
  // spawned.
  int threads = int(std::min<unsigned>(hw, unsigned((count + batch - 1) / batch)));
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (auto& t : pool) t.join();
  if (error) std::rethrow_exception(error);
}

bool Handle::IsCompleted() const { return job_.IsCompleted(); }

void Handle::Complete() {
  job_.Complete();
  if (error_ && *error_) {
    std::exception_ptr e = *error_;
    *error_ = nullptr;
    std::rethrow_exception(e);
  }
}

Handle Schedule(std::function<void()> work) {
  auto error = std::make_shared<std::exception_ptr>();
  JobHandle job = Jobs::Schedule([work = std::move(work), error] {
    try {
      work();
    } catch (...) {
      *error = std::current_exception();
    }
  });
  return Handle(std::move(job), std::move(error));
}

}  // namespace rb::voxeljobs
