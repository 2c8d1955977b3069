#include "app/ScriptSession.h"

#include "engine/assets/AssetError.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/App.h"
#include "engine/platform/AppOptions.h"
#include "engine/render/Renderer.h"
#include "game/script/ScriptRunner.h"

namespace rb {

int RunScriptSession(Engine& engine, App& app, const AppOptions& opt) {
  Script script;
  try {
    script = Script::Load(opt.script);  // a bad script stops before anything runs
  } catch (const AssetError& e) {
    Log::Error("rubble: bad script: ", e.what());
    return 1;
  } catch (const std::exception& e) {
    Log::Error("rubble: bad script: ", opt.script, ": ", e.what());
    return 1;
  }
  Renderer* renderer = app.renderer();
  ScriptRunner runner(engine, opt.outDir, [renderer](const std::string& path) {
    return renderer && renderer->SaveScreenshot(path);
  });
  try {
    engine.scenes().LoadScene(opt.scene.empty() ? std::string("0") : opt.scene);
    engine.RunFrames(2, ScriptRunner::kFrameDelta);  // start-up: the first scene loads and starts
    runner.Run(script);
  } catch (const AssetError& e) {
    Log::Error("rubble: script failed: ", e.what());
    return 1;
  } catch (const std::exception& e) {
    // Whatever else escapes the game is still an orderly failure of the session, not an abort.
    Log::Error("rubble: script failed: ", opt.script, ": ", e.what());
    return 1;
  }
  for (const std::string& f : runner.written()) Log::Info("rubble: wrote ", f);
  Log::Info("rubble: script ", opt.script, " finished (", script.commands.size(), " commands)");
  return 0;
}

}  // namespace rb
