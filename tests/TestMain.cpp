#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/FreshStart.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/platform/DataDir.h"
#include "tests/TestData.h"

namespace {

// Every test starts from the state of a fresh run of the program, as it does when ctest gives
// it a process of its own. Without this a test that changes a global (the settings panel's
// render scale, a test's gravity, a store binding) changes every test after it in the same
// binary, and the failure shows up far from its cause and only in some orders. Each piece of
// such state registers its own reset beside its definition (RB_FRESH_START).
class FreshProcessState : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    rb::FreshStart::ResetAll();
    rb::SetDataDir(rbtest::RunDataDir());
  }
  void OnTestEnd(const ::testing::TestInfo&) override { rb::FreshStart::ResetAll(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  rb::Log::SetStderrLevel(rb::LogLevel::Warning);
  // Mesh colliders cooked on workers would be swapped in at whichever step finds the cook done;
  // cooked at the request, the swap is always the next step and every run plays the same.
  // The tests of the worker path switch this off for themselves; composed games choose it in
  // their configuration.
  rb::Physics::cookOnCallingThread = true;
  // Whatever a test stores by default (settings, analytics lines, device id) goes to a private
  // directory of this process, never into the player's own data directory; the directory and
  // every scratch folder of the run go when it ends.
  const std::filesystem::path root = rbtest::ProcessScratchRoot();
  rb::SetDataDir(rbtest::RunDataDir());
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProcessState);
  int rc = RUN_ALL_TESTS();
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return rc;
}
