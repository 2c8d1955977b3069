/*
 * Walks the build list from index 1, lets each loaded scene settle, switches its canvases off and
 * saves one further frame as a PNG. A missing renderer or output folder ends the run at once,
 * before a scene is loaded. A room whose picture fails is logged and counted while the loop goes
 * on, and a single failure makes the exit code 1.
 */
#include "app/RoomPictures.h"

#include <filesystem>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/App.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"

namespace rb {

namespace {

// Frames a room gets before its picture: its models mesh over the first frames and loose
// pieces settle.
constexpr int kSettleFrames = 90;

// Collects first and deactivates afterwards, so that no object changes state while ForEachObject
// is still walking them.
void HideScreens(Engine& engine) {
  std::vector<GameObject*> canvases;
  engine.ForEachObject([&](GameObject& g) {
    if (g.GetComponent<ui::Canvas>() && g.activeSelf()) canvases.push_back(&g);
  });
  for (GameObject* g : canvases) g->SetActive(false);
}

}  // namespace

int WriteRoomPictures(Engine& engine, App& app, const std::string& dir) {
  Renderer* renderer = app.renderer();
  if (!renderer) {
    Log::Error("rubble: --room-pictures needs the renderer");
    return 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    Log::Error("rubble: cannot make ", dir, ": ", ec.message());
    return 1;
  }
  SceneManager& sm = engine.scenes();
  int failed = 0;
  for (int index = 1; index < sm.sceneCountInBuildSettings(); ++index) {
    const std::string stem = std::filesystem::path(sm.PathOf(index)).stem().string();
    // A scene at scenes/living_room.json gives living_room.png inside dir.
    const std::string out = (std::filesystem::path(dir) / (stem + ".png")).string();
    sm.LoadScene(index);
    engine.RunFrames(kSettleFrames);
    HideScreens(engine);
    engine.RunFrames(1);
    // Without the index check, another scene's picture could be saved under this room's name.
    if (engine.activeScene().buildIndex != index || !renderer->SaveScreenshot(out)) {
      Log::Error("rubble: no picture of room ", index, " (", sm.PathOf(index), ")");
      ++failed;
      continue;
    }
    Log::Info("rubble: room ", index, " drawn into ", out);
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace rb
