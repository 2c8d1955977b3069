#pragma once
// Scripted sessions: a JSON script of player actions played on a running engine with a fixed
// frame delta and a seeded generator, so the same script gives the same session every time. It
// serves replays, demos and scenario tests.
//
//   {"seed": 7, "commands": [
//     {"load": 1},                         scene build index
//     {"own": ["Nuke", "Sniper"]},         the shop entries with these names become owned, as if
//                                          bought (a weapon the player does not own cannot be picked)
//     {"ownAll": true},                    every entry of the shop catalogue becomes owned
//     {"weapon": "Pistol"}, {"weapon": [0, 2]},   by name, or by (group, index) of the catalogue;
//                                          a weapon locked in the shop is an error
//     {"tap": [0.5, 0.4]},                 press and lift; 0..1 across the screen, 0,0 top left
//     {"hold": [0.5, 0.4], "seconds": 1.5},  press and keep the finger down that long
//     {"sweep": [[0.3, 0.5], [0.7, 0.5]], "seconds": 2},  press at the first point and move the
//                                          finger evenly to the second over that time (it stays down)
//     {"release": true},                   lift the finger
//     {"wait": 2.0}, {"frames": 10},       game seconds, or frames
//     {"screenshot": "shot.png"}, {"dump": "state.json"}   into the output folder
//     {"press": "menu/play"}               tap the button with that id (UiId) where it is on screen
//     {"open": "quests"}, {"close": "achievements"}   show or hide a screen as its menu button does
//     {"claim": 2}, {"claimChest": 3}      on the open quest screen: the claim button of the
//                                          day's quest 2, of the chest that needs 3 quests
//     {"claimAchievement": "DestroyBlock"}  on the open achievement screen: that card's claim
//     {"ad": "watch" | "close" | "fail"}   answers the full-screen ad that is up (an error when
//                                          none is)
//     {"consent": "allow" | "decline"}     answers the privacy form (an error when it is not up)
//   ]}
//
// A dump holds the room's models (voxels left of each), the progress counters, the pieces cut
// off since the room was loaded (separated, break points broken, supports given way), loose
// cubes, the wallet and the weapon catalogue.
//
// A bad script throws AssetError naming the file and the JSON pointer of the bad part.
//
// The runner only plays: the engine it is given is already composed (ComposeGame).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/core/Event.h"

namespace rb {

class Engine;
class ShopData;
class Weapon;
class WeaponDefine;
class VoxelObject;

struct ScriptCommand {
  enum class Kind {
    Load,
    Own,
    OwnAll,
    WeaponByName,
    WeaponByIndex,
    Tap,
    Hold,
    Sweep,
    Release,
    Wait,
    Frames,
    Screenshot,
    Dump,
    Press,
    Date,
    Ad,
    Consent,
    Open,
    Close,
    Claim,
    ClaimChest,
    ClaimAchievement,
    Spin
  };
  Kind kind = Kind::Frames;
  std::string pointer;  // where it sits in the script, for errors
  int number = 0;       // Load: build index; Frames: count; WeaponByIndex: group; Claim: quest; ClaimChest: quests needed
  int index = 0;        // WeaponByIndex: weapon index
  glm::vec2 point{0.f}; // Tap, Hold; Sweep: where it starts
  glm::vec2 to{0.f};    // Sweep: where it ends
  float seconds = 0.f;  // Hold, Sweep, Wait
  std::string text;     // WeaponByName; Screenshot and Dump file names; Press: the widget id; Date: the
                        // local date and time; Ad and Consent answers; Open, Close: screen;
                        // ClaimAchievement: its name; Spin: what to do
  std::vector<std::string> names;  // Own: shop entry names
};

struct Script {
  std::string file;
  unsigned long long seed = 0;
  std::vector<ScriptCommand> commands;

  static Script Parse(const std::string& text, const std::string& file);
  static Script Load(const std::string& path);  // a file on disk
};

class ScriptRunner {
 public:
  static constexpr float kFrameDelta = 1.f / 30.f;

  // screenshot(path) writes the last frame as a PNG; false when it could not.
  ScriptRunner(Engine& engine, std::string outDir, std::function<bool(const std::string&)> screenshot = {});
  ~ScriptRunner();

  // Seeds the generator and plays every command in order.
  void Run(const Script& script);
  // The session's state as JSON text (what a dump command writes).
  std::string Dump() const;
  const std::vector<std::string>& written() const { return written_; }
  // Called after every frame the script runs (tools that measure a session as it plays).
  void SetFrameObserver(std::function<void()> observer) { observer_ = std::move(observer); }

 private:
  void Execute(const Script& s, const ScriptCommand& c);
  void Frames(int n);
  void Press(glm::vec2 point);
  void Move(glm::vec2 point);
  void Lift();
  void PressWidget(const Script& s, const ScriptCommand& c);
  void DumpMenu(nlohmann::ordered_json& d) const;
  WeaponDefine* Catalogue() const;
  ShopData* Shop() const;
  void SpinCommand(const Script& s, const ScriptCommand& c);
  void Own(const Script& s, const ScriptCommand& c);
  void CheckUnlocked(const Script& s, const ScriptCommand& c, const Weapon& w) const;
  void Track();
  std::string OutPath(const Script& s, const ScriptCommand& c) const;

  Engine& engine_;
  std::string outDir_;
  std::function<bool(const std::string&)> screenshot_;
  bool dateSet_ = false;  // a date command replaced the local clock: dumps show the date
  std::function<void()> observer_;
  std::vector<std::string> written_;
  bool pressed_ = false;
  glm::vec2 pressPixel_{0.f};
  struct Tracked;
  std::vector<std::unique_ptr<Tracked>> tracked_;
  // Pieces that came off the room's models since the room was loaded: separation cuts, break
  // points that broke and supports that gave way. Shared with the listeners on the scene's
  // components, which may outlive a reload.
  struct PieceCounts {
    long separated = 0, breakPoints = 0, supportsGivenWay = 0;
  };
  std::shared_ptr<PieceCounts> pieces_ = std::make_shared<PieceCounts>();
  Connection piecesCut_;
  int ragdollsDestroyed_ = 0;  // figures that fell apart while the runner played
  Connection ragdollCounter_;
};

}  // namespace rb
