/*
 * Checks the job system by scheduling small lambdas and looking at what they leave in variables
 * captured by reference. Each test completes its handles before reading plain results or leaving
 * the scope, because the jobs write to the test's own stack. The checks cover how ranges are
 * split, how long Complete blocks and what happens to an exception thrown on a worker.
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
  // A count of 0 must give no empty range, 4097 by 64 leaves one item after 64 full batches, and a
  // batch size of 0 is held to one item per call.
  for (Case c : {Case{0, 4}, Case{1, 64}, Case{1000, 1}, Case{1000, 7}, Case{4097, 64}, Case{50, 0}}) {
    std::vector<std::atomic<int>> hits(static_cast<std::size_t>(c.count));
    std::atomic<int> oversized{0};
    JobHandle h = Jobs::ScheduleParallel(c.count, c.batch, [&](int b, int e) {
      if (e - b > std::max(1, c.batch) || b >= e) oversized++;
      for (int i = b; i < e; ++i) hits[static_cast<std::size_t>(i)]++;
    });
    h.Complete();
    EXPECT_TRUE(h.IsCompleted());
    EXPECT_EQ(oversized.load(), 0) << c.count << "/" << c.batch;
    for (int i = 0; i < c.count; ++i) ASSERT_EQ(hits[static_cast<std::size_t>(i)].load(), 1) << "item " << i;

    // Plain ints are enough here: batches do not overlap, and RunParallel has to be finished when
    // it returns.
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
  Jobs::Schedule([&] { worker = std::this_thread::get_id(); }).Complete();
  EXPECT_NE(worker, std::this_thread::get_id());
  EXPECT_GE(Jobs::WorkerCount(), 1);

  // The log counter covers the whole process, so the test compares against its value beforehand.
  int errors = rb::Log::Count(rb::LogLevel::Error);
  JobHandle h = Jobs::Schedule([] { throw std::runtime_error("boom"); });
  EXPECT_NO_THROW(h.Complete());
  EXPECT_TRUE(h.IsCompleted());
  EXPECT_EQ(rb::Log::Count(rb::LogLevel::Error), errors + 1);
  EXPECT_NE(rb::Log::Last().find("boom"), std::string::npos);

  std::atomic<int> visited{0}, failedSize{0};
  // The throwing batch adds nothing: if it holds 10 items, the others must add up to 90.
  Jobs::ScheduleParallel(100, 10, [&](int b, int e) {
    if (b == 0) {
      failedSize = e - b;
      throw std::runtime_error("first batch");
    }
    visited += e - b;
  }).Complete();
  EXPECT_GT(failedSize.load(), 0);
  EXPECT_EQ(visited.load(), 100 - failedSize.load());  // the other batches still ran
  // An int is not a std::exception, so this takes a different catch path from the runtime_error
  // above.
  EXPECT_NO_THROW(Jobs::Run([] { throw 5; }));
}
