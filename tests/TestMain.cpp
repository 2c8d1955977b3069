#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/platform/DataDir.h"
#include "engine/render/Light.h"
#include "game/common/KeyValueStore.h"
#include "game/economy/PlayerGlobalInfo.h"
#include "game/gameflow/DestructProgress.h"
#include "game/gameflow/GameplayScene.h"
#include "game/services/ServiceManager.h"
#include "game/settings/GameSettings.h"
#include "game/settings/GlobalData.h"
#include "game/voxel/VoxelObject.h"
#include "game/weapons/Weapon.h"

namespace {

// Every test starts from the process-wide state of a fresh run of the program, as it does when
// ctest gives it a process of its own. Without this a test that changes a global (the settings
// panel's render scale, a test's gravity, a store pointer) changes every test after it in the
// same binary, and the failure shows up far from its cause and only in some orders.
class FreshProcessState : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { ResetAll(); }
  void OnTestEnd(const ::testing::TestInfo&) override { ResetAll(); }

 private:
  static void ResetAll() {
    // Engine
    rb::Screen::Reset();
    rb::RenderSettings::Reset();
    rb::Physics::ResetSettings();
    rb::Time::Reset();
    rb::Input::Reset();
    // Game
    rb::GameSettings::ResetGlobals();  // quality values, volumes, first-start screen changes
    rb::DestructProgress::ResetGlobals();
    rb::GameplayScene::FrameCounter = 0;
    rb::GameplayScene::MaxFrame = 4;
    rb::GameplayScene::SfxHook = nullptr;
    rb::GameplayScene::ShowLoadingPanel = nullptr;
    rb::GameplayScene::HideLoadingPanel = nullptr;
    rb::GlobalData::hooks() = {};  // the composition root connects these in the game
    rb::VoxelObjectHooks::Reset();
    rb::Weapon::shootLineOffset = {2.f, -2.f, 0.f};
    rb::ServiceManager::Reset();
    rb::PlayerGlobalInfo::Reset();
    rb::SetKeyValueStore(nullptr);
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  rb::Log::SetStderrLevel(rb::LogLevel::Warning);
  // Mesh colliders cooked on workers would be swapped in at whichever step finds the cook done;
  // cooked at the request, the swap is always the next step and every run plays the same.
  // The tests of the worker path switch this off for themselves.
  rb::Physics::cookOnCallingThread = true;
  // Whatever a test stores by default (settings, analytics lines, device id) goes to a private
  // directory of this process, never into the player's own data directory.
  auto data = std::filesystem::temp_directory_path() / ("rubble-test-data-" + std::to_string(getpid()));
  rb::SetDataDir(data.string());
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProcessState);
  int rc = RUN_ALL_TESTS();
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
  return rc;
}
