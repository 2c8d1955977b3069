#pragma once
// The room pictures of the menu, made by the game itself: every room of the build list (build
// index 1 on) is loaded headless, left to build its models, and drawn without its screens into
// <dir>/<scene file name>.png. scripts/room-pictures writes them into assets/pictures/rooms.
#include <string>

namespace rb {

class App;
class Engine;

// Returns the process exit code (0 when every room was drawn).
int WriteRoomPictures(Engine& engine, App& app, const std::string& dir);

}  // namespace rb
