/*
 * Checks that rb::Jobs runs each item once, that Complete returns only after the work is done, and
 * that exceptions are logged instead of reaching the waiter. Job lambdas capture test locals by
 * reference, so a job has to finish before its test returns. Atomics serve as gates that hold jobs
 * open, which makes the thread interleavings repeatable.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/jobs/Jobs.h"

using rb::JobHandle;
using rb::Jobs;

TEST(Jobs, EveryItemVisitedExactlyOnceInBoundedBatches) {
  struct Case {
    int count, batch;
  };
  // The pairs cover no items, a batch larger than the count, batches of one, uneven splits (1000
  // by 7 leaves 6, 4097 by 64 leaves 1) and a batch size of 0.
  for (Case c : {Case{0, 4}, Case{1, 64}, Case{1000, 1}, Case{1000, 7}, Case{4097, 64}, Case{50, 0}}) {
    std::vector<std::atomic<int>> hits(static_cast<std::size_t>(c.count));
    std::atomic<int> oversized{0};
    JobHandle h = Jobs::ScheduleParallel(c.count, c.batch, [&](int b, int e) {
      // A batch size of 0 is treated as 1, and an empty range counts as an error too.
      if (e - b > std::max(1, c.batch) || b >= e) oversized++;
      for (int i = b; i < e; ++i) hits[static_cast<std::size_t>(i)]++;
    });
    h.Complete();
    EXPECT_TRUE(h.IsCompleted());
    EXPECT_EQ(oversized.load(), 0) << c.count << "/" << c.batch;
    for (int i = 0; i < c.count; ++i) ASSERT_EQ(hits[static_cast<std::size_t>(i)].load(), 1) << "item " << i;

    // Plain ints suffice: each slot belongs to one batch and is read after RunParallel has
    // returned.
    std::vector<int> once(static_cast<std::size_t>(c.count), 0);
    Jobs::RunParallel(c.count, c.batch, [&](int b, int e) {
      for (int i = b; i < e; ++i) once[static_cast<std::size_t>(i)]++;
    });
    for (int v : once) ASSERT_EQ(v, 1);
  }
  std::vector<std::atomic<int>> perItem(300);
  Jobs::ScheduleParallelFor(300, 16, [&](int i) { perItem[static_cast<std::size_t>(i)]++; }).Complete();
  for (auto& v : perItem) ASSERT_EQ(v.load(), 1);
}

TEST(Jobs, CompleteBlocksUntilTheJobHasFinished) {
  std::atomic<bool> release{false};
  std::atomic<bool> finished{false};
  JobHandle h = Jobs::Schedule([&] {
    while (!release.load()) std::this_thread::yield();
    finished = true;
  });
  EXPECT_FALSE(h.IsCompleted());  // cannot finish before it is released
  // The release has to come from another thread, because this one is about to block in Complete.
  std::thread releaser([&] { release = true; });
  h.Complete();
  EXPECT_TRUE(finished.load());
  EXPECT_TRUE(h.IsCompleted());
  h.Complete();  // idempotent
  releaser.join();
  EXPECT_TRUE(JobHandle().IsCompleted());
}

TEST(Jobs, RunsOnAWorkerAndAThrowingJobIsLoggedNotRethrown) {
  std::thread::id worker;
  // Complete is avoided here since it may run a queued job on the calling thread, which would
  // defeat the check.
  JobHandle onWorker = Jobs::Schedule([&] { worker = std::this_thread::get_id(); });
  while (!onWorker.IsCompleted()) std::this_thread::yield();  // nobody waits: a worker runs it
  EXPECT_NE(worker, std::this_thread::get_id());
  EXPECT_GE(Jobs::WorkerCount(), 1);

  int errors = rb::Log::Count(rb::LogLevel::Error);
  JobHandle h = Jobs::Schedule([] { throw std::runtime_error("boom"); });
  EXPECT_NO_THROW(h.Complete());
  EXPECT_TRUE(h.IsCompleted());
  EXPECT_EQ(rb::Log::Count(rb::LogLevel::Error), errors + 1);
  EXPECT_NE(rb::Log::Last().find("boom"), std::string::npos);

  std::atomic<int> visited{0}, failedSize{0};
  Jobs::ScheduleParallel(100, 10, [&](int b, int e) {
    if (b == 0) {
      // The real size is recorded because 10 is only the upper limit of a batch.
      failedSize = e - b;
      throw std::runtime_error("first batch");
    }
    visited += e - b;
  }).Complete();
  EXPECT_GT(failedSize.load(), 0);
  EXPECT_EQ(visited.load(), 100 - failedSize.load());  // the other batches still ran
  // An int is not a std::exception, so this needs a catch for every type.
  EXPECT_NO_THROW(Jobs::Run([] { throw 5; }));
}

// With every worker held by a long job, waiting on a queued job must not wait for the long ones:
// the caller runs it (a parallel one batch by batch), and the workers never run it a second time.
TEST(Jobs, CompleteRunsAJobStillQueuedBehindBusyWorkersOnTheCaller) {
  // One blocker per worker, each spinning until released; once holding reaches the worker count,
  // no worker is free.
  std::atomic<bool> release{false};
  std::atomic<int> holding{0};
  std::vector<JobHandle> blockers;
  for (int i = 0; i < Jobs::WorkerCount(); ++i)
    blockers.push_back(Jobs::Schedule([&] {
      ++holding;
      while (!release.load()) std::this_thread::yield();
    }));
  while (holding.load() < Jobs::WorkerCount()) std::this_thread::yield();

  std::atomic<int> runs{0};
  std::thread::id ranOn;
  JobHandle single = Jobs::Schedule([&] {
    ++runs;
    ranOn = std::this_thread::get_id();
  });
  std::vector<int> items(100, 0);
  JobHandle parallel = Jobs::ScheduleParallel(100, 7, [&](int b, int e) {
    for (int i = b; i < e; ++i) items[static_cast<std::size_t>(i)]++;
  });
  // Nothing sets release until later, so a Complete that waited for a worker would hang here.
  single.Complete();
  parallel.Complete();
  EXPECT_TRUE(single.IsCompleted());
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  for (int v : items) ASSERT_EQ(v, 1);

  // The blockers must be released before they are completed, or Complete would never return.
  release = true;
  for (auto& b : blockers) b.Complete();
  // The workers now reach the queued copies of both jobs and must leave them alone.
  JobHandle last = Jobs::Schedule([] {});
  while (!last.IsCompleted()) std::this_thread::yield();
  // The last job finishing shows only that one worker got through; the yields give the others a
  // chance to run leftovers.
  for (int i = 0; i < 100; ++i) std::this_thread::yield();
  EXPECT_EQ(runs.load(), 1);
  for (int v : items) ASSERT_EQ(v, 1);
}
