#include "game/voxel/VoxelJobs.h"

#include <exception>
#include <mutex>

namespace rb::voxeljobs {

void For(int count, int batch, bool parallel, const std::function<void(int)>& body) {
  if (count <= 0) return;
  if (!parallel || count <= batch || Jobs::WorkerCount() < 2) {
    for (int i = 0; i < count; ++i) body(i);
    return;
  }
  // The engine's workers take the batches; the first failure is kept and rethrown here, after
  // every batch has finished, so the caller sees it (the job system itself only logs).
  std::exception_ptr error;
  std::mutex errorMutex;
  Jobs::RunParallel(count, batch, [&](int begin, int end) {
    try {
      for (int i = begin; i < end; ++i) body(i);
    } catch (...) {
      std::lock_guard lock(errorMutex);
      if (!error) error = std::current_exception();
    }
  });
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
