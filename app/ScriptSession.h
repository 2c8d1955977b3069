#pragma once
// `rubble --script FILE.json --out DIR`: plays a scripted session (see game/script/ScriptRunner.h)
// from the start-up scene and returns the exit code: 0 when it ran to the end, 1 with a message
// naming the file and the JSON pointer when the script is bad.
namespace rb {
class App;
class Engine;
struct AppOptions;
int RunScriptSession(Engine& engine, App& app, const AppOptions& options);
}  // namespace rb
