/*
 * Reads a JSON script of player actions and plays it on a live engine with a fixed frame step, so
 * a session can be repeated. Script::Parse checks the shape of the file before anything runs;
 * ScriptRunner::Run then seeds the random numbers and passes the commands in order to Execute.
 * Touches are queued as input events and take effect when Frames steps the engine, and a finger
 * left down carries over to the next command. A command that cannot be carried out throws an
 * AssetError with the script's name and a JSON pointer. Dump collects the state of the game and
 * the runner's own counts as JSON.
 */
#include "game/script/ScriptRunner.h"

#include <climits>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/JsonParse.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/AtomicFile.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"
#include "game/common/SignalHub.h"
#include "game/common/TimeSystem.h"
#include "game/economy/Currency.h"
#include "game/economy/PlayerGlobalInfo.h"
#include "game/economy/ShopData.h"
#include "game/gameflow/DestructProgress.h"
#include "game/gameflow/LevelItem.h"
#include "game/gameflow/LevelSelectScene.h"
#include "game/gameflow/LoadingPanel.h"
#include "game/common/StoredKeys.h"
#include "game/economy/CurrencyItem.h"
#include "game/mechanics/UnderLayer.h"
#include "game/quests/Achievements.h"
#include "game/quests/DailyQuest.h"
#include "game/quests/NotifyDot.h"
#include "game/quests/QuestController.h"
#include "game/quests/QuestObserver.h"
#include "game/quests/SpinController.h"
#include "game/services/HouseAdScreen.h"
#include "game/services/ServiceManager.h"
#include "game/settings/GlobalData.h"
#include "game/ui/UiId.h"
#include "game/voxel/BreakCallback.h"
#include "game/voxel/HybridRigidBody.h"
#include "game/voxel/VoxelObject.h"
#include "game/voxel/VoxelPool.h"
#include "game/voxel/VoxelSeparation.h"
#include "game/weapons/Weapon.h"
#include "game/weapons/WeaponControl.h"
#include "game/weapons/WeaponDefine.h"

namespace rb {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

namespace {

// Callers count on this not returning: after a failed check they use the pointer or value without
// testing it again.
[[noreturn]] void Fail(const std::string& file, const std::string& ptr, const std::string& what) {
  throw AssetError(file, ptr, what);
}

glm::vec2 ScreenPoint(const Json& j, const std::string& file, const std::string& ptr) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
    Fail(file, ptr, "expected [x, y] with numbers from 0 to 1");
  // The bounds are tested on doubles, before rounding to float: 1.00000001 is refused here, while
  // as a float it would have become exactly 1.
  double x = j[0].get<double>(), y = j[1].get<double>();
  // Written as a negated range test so that a NaN, which fails each comparison, would be refused
  // too.
  if (!(x >= 0.0 && x <= 1.0 && y >= 0.0 && y <= 1.0)) Fail(file, ptr, "screen coordinates must lie from 0 to 1");
  return {static_cast<float>(x), static_cast<float>(y)};
}

float Seconds(const Json& j, const std::string& file, const std::string& ptr) {
  if (!j.is_number()) Fail(file, ptr, "expected a number of seconds");
  double s = j.get<double>();
  if (!(s >= 0.0 && s <= 3600.0)) Fail(file, ptr, "seconds must lie from 0 to 3600");
  return static_cast<float>(s);
}

// Output names stay inside the output folder: a plain file name with the given extension.
std::string OutName(const Json& j, const std::string& ext, const std::string& file, const std::string& ptr) {
  if (!j.is_string()) Fail(file, ptr, "expected a file name ending in " + ext);
  std::string n = j.get<std::string>();
  // Both slash kinds are refused on every platform, so "shots/a.png" and "..\a.png" fail alike.
  // The empty test must come first, because front() on an empty string is undefined.
  bool plain = !n.empty() && n.find('/') == std::string::npos && n.find('\\') == std::string::npos &&
               n != "." && n != ".." && n.front() != '.';
  if (!plain) Fail(file, ptr, "expected a plain file name (no folders), got \"" + n + "\"");
  // The length test comes first so that the subtraction cannot wrap around. For "a.png" and ".png"
  // the sizes are 5 and 4, and the comparison starts at position 1.
  if (n.size() <= ext.size() || n.compare(n.size() - ext.size(), ext.size(), ext) != 0)
    Fail(file, ptr, "expected a file name ending in " + ext);
  return n;
}

// A whole number from lo to hi (a float or a number past the range is refused, never truncated).
int WholeIn(const Json& j, long long lo, long long hi, const std::string& file, const std::string& ptr,
            const std::string& what) {
  // The JSON library stores non-negative whole numbers as unsigned, so they are compared as
  // unsigned: 9223372036854775808 read as a signed number would turn negative and slip under hi.
  // That branch does not look at lo, which is enough while callers pass a lo of 0, as they do
  // here. A float such as 3.0 is not an integer to the library and is refused.
  bool ok = j.is_number_integer() && (j.is_number_unsigned() ? j.get<unsigned long long>() <= static_cast<unsigned long long>(hi)
                                                             : j.get<long long>() >= lo && j.get<long long>() <= hi);
  if (!ok) Fail(file, ptr, what);
  // The cast cannot lose anything as long as callers keep lo and hi inside the range of int.
  return static_cast<int>(j.get<long long>());
}

int Frames(float seconds) { return static_cast<int>(std::ceil(seconds / ScriptRunner::kFrameDelta - 1e-3f)); }

// What the player owns: the names of the owned entries and every entry's paid state.
OrderedJson DumpShop(const ShopData* shop) {
  // Without a shop both parts stay empty, so the dump keeps the same shape.
  OrderedJson owned = OrderedJson::array();
  OrderedJson paid = OrderedJson::object();
  if (shop)
    for (const ShopItemData* e : shop->Entries()) {
      int state = e->PaidState();
      if (state == ShopItemData::kOwned) owned.push_back(e->ItemName());
      paid[e->ItemName()] = state;
    }
  return {{"owned", owned}, {"paidStates", paid}};
}

}  // namespace

// Checks the form of the whole script first, so a mistake in the last command is reported before
// the first one has run. What depends on the running game, such as scene counts, catalogue names
// and button ids, is checked later by Execute.
Script Script::Parse(const std::string& text, const std::string& file) {
  Json root = ParseJson(text, file);
  if (!root.is_object()) Fail(file, "", "expected an object with \"seed\" and \"commands\"");
  Script s;
  s.file = file;
  // Unknown names are refused so that a misspelt "seed" cannot pass unnoticed and leave the
  // default seed in use.
  for (auto& [key, value] : root.items())
    if (key != "seed" && key != "commands") Fail(file, "/" + key, "unknown field");
  if (auto it = root.find("seed"); it != root.end()) {
    // Negative numbers and fractions fail this test. So does a whole number too big for 64 bits,
    // because the library reads it as a float.
    if (!it->is_number_unsigned()) Fail(file, "/seed", "expected a whole number from 0 to 18446744073709551615");
    s.seed = it->get<unsigned long long>();
  }
  auto cmds = root.find("commands");
  // The list must be present, but it may be empty: such a script only sets the seed.
  if (cmds == root.end()) Fail(file, "/commands", "missing");
  if (!cmds->is_array()) Fail(file, "/commands", "expected an array of commands");
  for (std::size_t i = 0; i < cmds->size(); ++i) {
    const Json& j = (*cmds)[i];
    std::string ptr = "/commands/" + std::to_string(i);
    if (!j.is_object() || j.empty()) Fail(file, ptr, "expected a command object such as {\"tap\": [0.5, 0.5]}");
    ScriptCommand c;
    c.pointer = ptr;
    std::string name = j.begin().key();
    // The library keeps object keys sorted, so the first key need not be the command. In {"sweep":
    // ..., "seconds": 1} the first key is "seconds", which sorts before "sweep"; these two lines
    // pick the real command. If both "hold" and "sweep" are given, sweep wins and "hold" is then
    // reported as an unexpected field.
    if (j.contains("hold")) name = "hold";
    if (j.contains("sweep")) name = "sweep";
    std::string at = ptr + "/" + name;
    for (auto& [key, value] : j.items()) {
      // "seconds" is accepted beside hold and sweep alone, so {"tap": [0.5, 0.5], "seconds": 1}
      // fails instead of quietly dropping the time.
      bool allowed = key == name || ((name == "hold" || name == "sweep") && key == "seconds");
      if (!allowed) Fail(file, ptr + "/" + key, j.size() > 1 ? "unexpected field beside \"" + name + "\"" : "unknown command");
    }
    const Json& v = j.at(name);
    if (name == "load") {
      c.kind = ScriptCommand::Kind::Load;
      c.number = WholeIn(v, 0, INT_MAX, file, at, "expected a scene build index");
    } else if (name == "own") {
      c.kind = ScriptCommand::Kind::Own;
      if (!v.is_array() || v.empty()) Fail(file, at, "expected a list of shop entry names, such as [\"Nuke\"]");
      for (std::size_t k = 0; k < v.size(); ++k) {
        if (!v[k].is_string() || v[k].get<std::string>().empty())
          Fail(file, at + "/" + std::to_string(k), "expected a shop entry name");
        c.names.push_back(v[k].get<std::string>());
      }
    } else if (name == "ownAll") {
      // The value carries no information, but false is refused, since it would read as "do not"
      // and still run the command.
      if (!v.is_boolean() || !v.get<bool>()) Fail(file, at, "expected true");
      c.kind = ScriptCommand::Kind::OwnAll;
    } else if (name == "weapon") {
      if (v.is_string()) {
        c.kind = ScriptCommand::Kind::WeaponByName;
        c.text = v.get<std::string>();
      } else if (v.is_array() && v.size() == 2 && v[0].is_number_integer() && v[1].is_number_integer()) {
        // This test looks at the types alone; the ranges follow, so [1, -2] fails with a pointer
        // that ends in /weapon/1.
        c.kind = ScriptCommand::Kind::WeaponByIndex;
        c.number = WholeIn(v[0], 0, INT_MAX, file, at + "/0", "expected a group index from 0");
        c.index = WholeIn(v[1], 0, INT_MAX, file, at + "/1", "expected an index from 0");
      } else {
        Fail(file, at, "expected a weapon name or [group, index]");
      }
    } else if (name == "tap") {
      c.kind = ScriptCommand::Kind::Tap;
      c.point = ScreenPoint(v, file, at);
    } else if (name == "hold") {
      c.kind = ScriptCommand::Kind::Hold;
      c.point = ScreenPoint(v, file, at);
      // Checked before the lookup below, so a missing time gets its own message.
      if (!j.contains("seconds")) Fail(file, ptr + "/seconds", "missing (how long to hold)");
      c.seconds = Seconds(j["seconds"], file, ptr + "/seconds");
    } else if (name == "sweep") {
      c.kind = ScriptCommand::Kind::Sweep;
      if (!v.is_array() || v.size() != 2) Fail(file, at, "expected [[x, y], [x, y]]: where the finger starts and ends");
      c.point = ScreenPoint(v[0], file, at + "/0");
      c.to = ScreenPoint(v[1], file, at + "/1");
      if (!j.contains("seconds")) Fail(file, ptr + "/seconds", "missing (how long the sweep takes)");
      c.seconds = Seconds(j["seconds"], file, ptr + "/seconds");
    } else if (name == "release") {
      if (!v.is_boolean() || !v.get<bool>()) Fail(file, at, "expected true");
      c.kind = ScriptCommand::Kind::Release;
    } else if (name == "wait") {
      c.kind = ScriptCommand::Kind::Wait;
      c.seconds = Seconds(v, file, at);
    } else if (name == "frames") {
      c.kind = ScriptCommand::Kind::Frames;
      c.number = WholeIn(v, 0, 1000000, file, at, "expected a number of frames from 0 to 1000000");
    } else if (name == "screenshot") {
      c.kind = ScriptCommand::Kind::Screenshot;
      c.text = OutName(v, ".png", file, at);
    } else if (name == "dump") {
      c.kind = ScriptCommand::Kind::Dump;
      c.text = OutName(v, ".json", file, at);
    } else if (name == "press") {
      if (!v.is_string() || v.get<std::string>().empty())
        Fail(file, at, "expected the id of a button, such as \"menu/play\"");
      c.kind = ScriptCommand::Kind::Press;
      c.text = v.get<std::string>();
    } else if (name == "date") {
      c.kind = ScriptCommand::Kind::Date;
      // Execute parses the same text again and dereferences the result without a test, so a date
      // that does not parse must be stopped here.
      if (!v.is_string() || !TimeSystem::ParseDate(v.get<std::string>()))
        Fail(file, at, "expected a local date and time such as \"2027-02-28T23:59:00\"");
      c.text = v.get<std::string>();
    } else if (name == "open" || name == "close") {
      c.kind = name == "open" ? ScriptCommand::Kind::Open : ScriptCommand::Kind::Close;
      if (!v.is_string() || (v != "quests" && v != "achievements"))
        Fail(file, at, "expected a screen name: \"quests\" or \"achievements\"");
      c.text = v.get<std::string>();
    } else if (name == "claim") {
      c.kind = ScriptCommand::Kind::Claim;
      c.number = WholeIn(v, 0, 4, file, at, "expected the index of one of the day's five quests, 0 to 4");
    } else if (name == "claimAchievement") {
      c.kind = ScriptCommand::Kind::ClaimAchievement;
      if (!v.is_string() || v.get<std::string>().empty()) Fail(file, at, "expected an achievement's name");
      c.text = v.get<std::string>();
    } else if (name == "claimChest") {
      c.kind = ScriptCommand::Kind::ClaimChest;
      c.number = WholeIn(v, 0, 5, file, at, "expected the number of quests the chest needs, 0 to 5");
    } else if (name == "spin") {
      c.kind = ScriptCommand::Kind::Spin;
      static const char* kWhat[] = {"open", "close", "paid", "ad", "free"};
      bool known = false;
      if (v.is_string())
        for (const char* w : kWhat) known = known || v.get<std::string>() == w;
      // SpinCommand treats a word other than open, close, paid and ad as a free spin, so a new
      // word needs a branch there as well as an entry in this list.
      if (!known) Fail(file, at, "expected \"open\", \"close\", \"paid\", \"ad\" or \"free\"");
      c.text = v.get<std::string>();
    } else if (name == "ad") {
      c.kind = ScriptCommand::Kind::Ad;
      // Execute maps what is neither "watch" nor "close" to a failed ad, so other words have to be
      // refused here.
      if (!v.is_string() || (v != "watch" && v != "close" && v != "fail"))
        Fail(file, at, "expected \"watch\", \"close\" or \"fail\"");
      c.text = v.get<std::string>();
    } else if (name == "consent") {
      c.kind = ScriptCommand::Kind::Consent;
      if (!v.is_string() || (v != "allow" && v != "decline")) Fail(file, at, "expected \"allow\" or \"decline\"");
      c.text = v.get<std::string>();
    } else {
      // A lone {"seconds": 2} also ends up here: it passes the field check because it is the
      // object's one key, but it names no command.
      Fail(file, at,
           "unknown command (load, own, ownAll, weapon, tap, hold, sweep, release, wait, frames, screenshot, dump, "
           "press, date, ad, consent, open, close, claim, claimChest, claimAchievement, spin)");
    }
    s.commands.push_back(std::move(c));
  }
  return s;
}

// Reads the file whole and passes its path on as the name used in error messages. A file that
// cannot be opened is reported with an empty pointer, since no single command is to blame.
Script Script::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path, "", "cannot open the script");
  std::stringstream ss;
  ss << in.rdbuf();
  return Parse(ss.str(), path);
}

// One voxel model seen in the room. The name and the starting count are copies, so Dump can still
// list a model after it has been destroyed.
struct ScriptRunner::Tracked {
  Ref<VoxelObject> object;
  std::string name;
  int initialVoxelCount = 0;
};

ScriptRunner::ScriptRunner(Engine& engine, std::string outDir, std::function<bool(const std::string&)> screenshot)
    : engine_(engine), outDir_(std::move(outDir)), screenshot_(std::move(screenshot)) {
  // Counts over the whole life of the runner: a load command starts new piece counts but leaves
  // this number alone.
  ragdollCounter_ = SignalHub::OnRagdollDestroy.Connect([this] { ++ragdollsDestroyed_; });
}

// Defined here because Tracked is complete only in this file, and destroying the list of
// unique_ptr<Tracked> needs the complete type.
ScriptRunner::~ScriptRunner() = default;

void ScriptRunner::Run(const Script& script) {
  // Seeding comes before the first command, so the random draws made during the session start from
  // the same point on each run of the script.
  Random::Seed(script.seed);
  // Run may be called more than once on the same runner; without this test a second run would
  // connect again and count each cut twice.
  if (!piecesCut_.connected()) {
    // The handler reaches pieces_ through the runner, so after a load it adds to the new room's
    // counts. The callbacks added in Track work differently: they hold on to the counts of the
    // room they were added in.
    piecesCut_ = VoxelSeparation::OnPiecesCut.Connect([this](VoxelObject&, int) { ++pieces_->separated; });
  }
  for (const ScriptCommand& c : script.commands) Execute(script, c);
  // A hold or sweep without a release leaves the finger down. The lift is queued here, but no
  // frame follows, so it is handled when the engine is next stepped.
  if (pressed_) Lift();
}

// Steps the engine one frame at a time, so Track can see models that appear between two frames and
// the observer is called after each one. Zero frames does nothing at all.
void ScriptRunner::Frames(int n) {
  for (int i = 0; i < n; ++i) {
    engine_.RunFrames(1, kFrameDelta);
    Track();
    if (observer_) observer_();
  }
}

void ScriptRunner::Press(glm::vec2 point) {
  // The old finger must go up before pressPixel_ is overwritten, because Lift reports the place
  // stored there.
  if (pressed_) Lift();
  // Turns the 0 to 1 position into pixels: x = 0.5 on a screen 1080 wide gives 540. The pixel is
  // kept for the lift that follows.
  pressPixel_ = {point.x * static_cast<float>(Screen::width), point.y * static_cast<float>(Screen::height)};
  InputEvent e;
  e.type = InputEvent::Type::TouchDown;
  e.id = 1;
  e.position = pressPixel_;
  Input::QueueEvent(e);
  pressed_ = true;
}

// Moves the finger that Press put down, so it uses the same touch id. The stored pixel moves too,
// and a later Lift therefore happens where the finger arrived and not where it started.
void ScriptRunner::Move(glm::vec2 point) {
  pressPixel_ = {point.x * static_cast<float>(Screen::width), point.y * static_cast<float>(Screen::height)};
  InputEvent e;
  e.type = InputEvent::Type::TouchMove;
  e.id = 1;
  e.position = pressPixel_;
  Input::QueueEvent(e);
}

// Does not look at pressed_, so a caller that may have no finger down has to test it first, as
// Run, Press and the release and load commands do.
void ScriptRunner::Lift() {
  InputEvent e;
  e.type = InputEvent::Type::TouchUp;
  e.id = 1;
  e.position = pressPixel_;
  Input::QueueEvent(e);
  pressed_ = false;
}

// Presses a button by its id as a finger would: a tap at the middle of the button on screen, so
// whatever covers it (a popup, the loading panel) takes the tap instead, and that is an error.
void ScriptRunner::PressWidget(const Script& s, const ScriptCommand& c) {
  const std::string at = c.pointer + "/press";
  const std::string what = "press \"" + c.text + "\": ";
  // Widgets on inactive objects are left out, so a hidden screen that uses the same id does not
  // make the press ambiguous.
  std::vector<UiId*> live;
  for (UiId* u : UiId::FindAll(c.text))
    if (u->gameObject().activeInHierarchy()) live.push_back(u);
  // The message lists the known ids, so a misspelt one can be corrected from the error alone.
  if (live.empty()) {
    std::string known;
    for (const std::string& id : UiId::KnownIds()) known += (known.empty() ? "" : ", ") + id;
    Fail(s.file, at, what + "nothing on screen has this id (on screen: " + (known.empty() ? "none" : known) + ")");
  }
  // With two live widgets there is no telling which one was meant, so the press fails rather than
  // take the first.
  if (live.size() > 1) Fail(s.file, at, what + std::to_string(live.size()) + " widgets on screen have this id");
  GameObject& g = live.front()->gameObject();
  auto* button = g.GetComponent<ui::Button>();
  auto* rect = g.GetComponent<ui::RectTransform>();
  if (!button || !rect) Fail(s.file, at, what + "\"" + g.name + "\" is not a button");
  // Tested before the tap, so a greyed-out button gets its own message instead of the one about
  // something covering it.
  if (!button->isActiveAndEnabled() || !button->IsInteractable())
    Fail(s.file, at, what + "\"" + g.name + "\" is not interactable now");
  // Where the button is drawn now: layout groups place their children when the UI is drawn or hit.
  if (auto* ui = engine_.GetModule<ui::UiSystem>()) ui->UpdateLayout();
  glm::vec2 centre = rect->ScreenRect().center();
  // A tap outside the screen could not come from a finger, so a button whose centre has been
  // scrolled or moved out is refused.
  if (centre.x < 0.f || centre.y < 0.f || centre.x > static_cast<float>(Screen::width) ||
      centre.y > static_cast<float>(Screen::height))
    Fail(s.file, at, what + "\"" + g.name + "\" is off screen");
  int clicks = 0;
  // The click count shows whether the tap reached this button. The handler refers to the local
  // clicks, so the connection is declared after it and is destroyed before it.
  Connection counted = button->onClick.Connect([&clicks] { ++clicks; });
  // Press expects a position from 0 to 1, so the pixel centre is divided by the screen size that
  // Press multiplies by again.
  Press({centre.x / static_cast<float>(Screen::width), centre.y / static_cast<float>(Screen::height)});
  // One frame passes between down and up, so the UI handles them in separate frames as it would
  // with a real finger.
  Frames(1);
  Lift();
  Frames(1);
  if (clicks == 0) Fail(s.file, at, what + "\"" + g.name + "\" did not take the tap (something covers it)");
}

// Takes the catalogue the global data uses, so the script and the game see the same weapons, and
// loads the file when there is no global data or it has no catalogue.
WeaponDefine* ScriptRunner::Catalogue() const {
  if (GlobalData* g = GlobalData::Instance())
    if (WeaponDefine* d = g->weaponDefine.get()) return d;
  // A broken catalogue was already reported when the scenes failed to load; a dump still works.
  try {
    return AssetDatabase::Load<WeaponDefine>("weapons/weapon_define.json").get();
  } catch (const AssetError& e) {
    Log::Error("script: no weapon catalogue: ", e.what());
    // A null result makes a weapon command fail, while Dump goes on with an empty weapon list.
    return nullptr;
  }
}

// Finds the shop in the same order as Catalogue finds the weapons: the global data's first, then
// the file. On null, own and ownAll fail and the dump lists nothing as owned.
ShopData* ScriptRunner::Shop() const {
  if (GlobalData* g = GlobalData::Instance())
    if (ShopData* d = g->shopData.get()) return d;
  try {
    return AssetDatabase::Load<ShopData>("shop/shop_data.json").get();
  } catch (const AssetError& e) {
    Log::Error("script: no shop catalogue: ", e.what());
    return nullptr;
  }
}

void ScriptRunner::Own(const Script& s, const ScriptCommand& c) {
  ShopData* shop = Shop();
  const std::string at = c.pointer + (c.kind == ScriptCommand::Kind::OwnAll ? "/ownAll" : "/own");
  if (!shop) Fail(s.file, at, "the shop catalogue could not be loaded (see the log)");
  // Unlocking is direct: there is no price check here and the script needs no coins.
  if (c.kind == ScriptCommand::Kind::OwnAll) {
    for (const ShopItemData* e : shop->Entries()) e->UnlockImmediately();
    return;
  }
  // Every name is checked before anything is owned, so a bad list changes nothing.
  std::vector<const ShopItemData*> entries;
  for (std::size_t k = 0; k < c.names.size(); ++k) {
    const ShopItemData* e = shop->Find(c.names[k]);
    // The pointer names the exact entry: the second name of the fourth command is
    // /commands/3/own/1.
    if (!e) Fail(s.file, at + "/" + std::to_string(k), "no shop entry named \"" + c.names[k] + "\"");
    entries.push_back(e);
  }
  for (const ShopItemData* e : entries) e->UnlockImmediately();
}

// Called before the weapon is set, so a script that forgot to own the weapon stops with a
// ready-made command to add.
void ScriptRunner::CheckUnlocked(const Script& s, const ScriptCommand& c, const Weapon& w) const {
  if (w.IsShopUnlocked()) return;
  Fail(s.file, c.pointer + "/weapon",
       "weapon \"" + w.name + "\" is locked in the shop (not owned); own it first: {\"own\": [\"" + w.name + "\"]}");
}

void ScriptRunner::Track() {
  engine_.activeScene().ForEach([&](GameObject& g) {
    for (VoxelObject* v : g.GetComponents<VoxelObject>()) {
      bool known = false;
      for (auto& t : tracked_)
        if (t->object == v) {
          // The count is copied again on each pass, so a model that gets its voxels after it was
          // first seen is still dumped with the right starting number.
          t->initialVoxelCount = v->initialVoxelCount;
          known = true;
        }
      // Callbacks are added below, so a known model must not get that far: it would gain another
      // set on each frame and one break would count many times.
      if (known) continue;
      tracked_.push_back(std::make_unique<Tracked>(Tracked{Ref<VoxelObject>(v), g.name, v->initialVoxelCount}));
      // A newly seen model: count its break points and supports as they go.
      std::shared_ptr<PieceCounts> counts = pieces_;
      // The callbacks own the counts through a shared pointer instead of going through the runner.
      // When a load replaces pieces_, objects of the old room that break while being torn down
      // still add to the old counts and not to the new room's.
      for (BreakCallback* b : g.GetComponents<BreakCallback>()) b->onBreak.Add([counts] { ++counts->breakPoints; });
      for (HybridRigidBody* h : g.GetComponents<HybridRigidBody>())
        h->onDestroy.Add([counts] { ++counts->supportsGivenWay; });
    }
  });
}

std::string ScriptRunner::OutPath(const Script& s, const ScriptCommand& c) const {
  // A folder that exists already is not an error here. The error code form is used so that a
  // failure can be reported with the command's place in the script.
  std::error_code ec;
  std::filesystem::create_directories(outDir_, ec);
  if (ec) Fail(s.file, c.pointer, "cannot make the output folder " + outDir_ + ": " + ec.message());
  // Parse has already limited the name to a plain file name, which is what keeps this path inside
  // the output folder.
  return (std::filesystem::path(outDir_) / c.text).string();
}

// Runs one command to its end, including the frames it needs. A failure throws out of Run, so the
// commands after it are not tried.
void ScriptRunner::Execute(const Script& s, const ScriptCommand& c) {
  using K = ScriptCommand::Kind;
  switch (c.kind) {
    case K::Load: {
      // Parse has refused negative numbers, so the upper end is left to check: with 3 scenes in
      // the build list, 0 to 2 are valid.
      if (c.number >= engine_.scenes().sceneCountInBuildSettings())
        Fail(s.file, c.pointer + "/load",
             "no scene with build index " + std::to_string(c.number) + " (the build list has " +
                 std::to_string(engine_.scenes().sceneCountInBuildSettings()) + ")");
      if (pressed_) Lift();
      DestructProgress::ClearCounters();  // each room counts from zero
      // The list is emptied before the load. Track next runs after the frame that ends with the
      // load, so it fills up with the new room's models.
      tracked_.clear();
      // A new object, not a reset of the old one, because callbacks in the old room still hold
      // that one.
      pieces_ = std::make_shared<PieceCounts>();
      engine_.scenes().LoadScene(c.number);
      Frames(2);  // the load happens at the end of the first frame, Start runs in the second
      break;
    }
    case K::Own:
    case K::OwnAll:
      Own(s, c);
      break;
    case K::WeaponByName:
    case K::WeaponByIndex: {
      WeaponDefine* def = Catalogue();
      if (!def) Fail(s.file, c.pointer + "/weapon", "the weapon catalogue could not be loaded (see the log)");
      // The number pair is the same group and index that Dump writes in its weapons list.
      Weapon* w = c.kind == K::WeaponByName ? def->Find(c.text) : def->Get(c.number, c.index);
      if (!w)
        Fail(s.file, c.pointer + "/weapon",
             c.kind == K::WeaponByName ? "no weapon named \"" + c.text + "\" in the catalogue"
                                       : "no weapon at that group and index in the catalogue");
      WeaponControl* control = nullptr;
      engine_.activeScene().ForEach([&](GameObject& g) {
        if (!control) control = g.GetComponent<WeaponControl>();
      });
      if (!control) Fail(s.file, c.pointer + "/weapon", "the scene has no weapon control (load a room first)");
      CheckUnlocked(s, c, *w);
      // A frame runs before the result is read, which gives an ad answer due at the end of the
      // frame time to arrive. If the weapon was not taken, the script gets a warning and goes on.
      control->SetWeapon(w);
      Frames(1);
      if (WeaponControl::CurrentWeapon() != w)
        Log::Warning(s.file, ": ", c.pointer, ": weapon \"", w->name, "\" stays locked (no rewarded ad)");
      break;
    }
    // Down and up fall in different frames, so a tap costs two frames of game time.
    case K::Tap:
      Press(c.point);
      Frames(1);
      Lift();
      Frames(1);
      break;
    case K::Hold:
      Press(c.point);
      // The leading ::rb:: is needed: inside the class, Frames means the method that takes an int,
      // and 0.5 seconds would be cut to 0 frames. At least one frame runs, so a hold of 0 seconds
      // still delivers the touch. The finger stays down for the commands that follow.
      Frames(std::max(1, ::rb::Frames(c.seconds)));
      break;
    case K::Sweep: {
      Press(c.point);
      const int n = std::max(1, ::rb::Frames(c.seconds));
      // The first frame sees the press at its starting point, and each move is queued after a
      // frame. With n = 4 the moves go to 1/4, 2/4, 3/4 and the end point. The last one is handled
      // in the next command's first frame, and the finger stays down there.
      for (int i = 1; i <= n; ++i) {
        Frames(1);
        Move(glm::mix(c.point, c.to, float(i) / float(n)));
      }
      break;
    }
    // Without a finger down this is simply one frame.
    case K::Release:
      if (pressed_) Lift();
      Frames(1);
      break;
    case K::Wait:
      Frames(::rb::Frames(c.seconds));
      break;
    case K::Frames:
      Frames(c.number);
      break;
    case K::Screenshot: {
      // The folder is made before the renderer is looked at, so a bad output folder fails in a run
      // without pictures too.
      std::string path = OutPath(s, c);
      if (!screenshot_) {
        Log::Warning(s.file, ": ", c.pointer, ": no renderer, screenshot ", c.text, " skipped");
        break;
      }
      if (!screenshot_(path)) Fail(s.file, c.pointer + "/screenshot", "cannot write " + path);
      // A path is added once its file has been written, so a skipped picture is not in the list.
      written_.push_back(path);
      break;
    }
    case K::Press:
      PressWidget(s, c);
      break;
    case K::Date: {
      // The local clock reads this date from now on and runs on with the session's frames, so
      // "a day later" in a script is a later date command, never a wall-clock wait.
      const std::int64_t start = TimeSystem::TicksFromDate(*TimeSystem::ParseDate(c.text));
      // The clock counts from the moment of this command, so a second date command replaces the
      // first and the time already played is not added to it.
      const float at = Time::unscaledTime;
      TimeSystem::SetClocks({}, [start, at] {
        // Ticks are 100 nanoseconds, 10,000,000 to the second: 1.5 seconds of frames after the
        // command move the clock on by 15,000,000. Both values are captured by copy, so the clock
        // does not depend on the runner or the script staying alive.
        return start + static_cast<std::int64_t>(std::llround(double(Time::unscaledTime - at) * 1e7));
      });
      dateSet_ = true;
      break;
    }
    case K::Open:
    case K::Close: {
      Component* screen = nullptr;
      // A screen may live in the scene or among the objects that outlast it; the active scene is
      // searched first and the first match is kept.
      for (Scene* scene : {&engine_.activeScene(), &engine_.persistentScene()})
        scene->ForEach([&](GameObject& g) {
          if (screen) return;
          if (c.text == "quests")
            screen = g.GetComponent<QuestController>();
          else
            screen = g.GetComponent<AchievementController>();
        });
      if (!screen) Fail(s.file, c.pointer, "this scene has no " + c.text + " screen");
      // Switches the screen's whole object, and the frame after it gives the screen time to react
      // before the next command.
      screen->gameObject().SetActive(c.kind == K::Open);
      Frames(1);
      break;
    }
    case K::ClaimAchievement: {
      AchievementController* screen = AchievementController::Instance();
      // A player cannot claim on a closed screen, so a script has to open it first.
      if (!screen || !screen->gameObject().activeInHierarchy())
        Fail(s.file, c.pointer, "the achievement screen is not open (open it with {\"open\": \"achievements\"})");
      AchivementItem* card = nullptr;
      for (AchivementItem* a : screen->cards())
        if (a->achivement && a->achivement->achivementName == c.text) card = a;
      if (!card) Fail(s.file, c.pointer + "/claimAchievement", "no achievement named \"" + c.text + "\" on the screen");
      // A claim that is not due is still passed on after the warning, so a script can check that
      // the game itself refuses it.
      if (!card->achivement->CanClaim())
        Log::Warning(s.file, ": ", c.pointer, ": achievement ", c.text, " has no milestone to claim now");
      card->Claim();
      Frames(1);
      break;
    }
    case K::Claim:
    case K::ClaimChest: {
      QuestController* screen = QuestController::Instance();
      if (!screen || !screen->gameObject().activeInHierarchy())
        Fail(s.file, c.pointer, "the quest screen is not open (open it with {\"open\": \"quests\"})");
      bool found = false;
      if (c.kind == K::Claim) {
        // Cards are matched by their quest index, since their order on the screen need not be the
        // order of the day's quests.
        for (QuestItemView* card : screen->cards())
          if (card->questIndex == c.number) {
            found = true;
            if (!card->IsCompleted() || card->IsClaimed())
              Log::Warning(s.file, ": ", c.pointer, ": quest ", c.number, card->IsClaimed() ? " was claimed already" : " is not done yet");
            card->ClaimReward();
            break;
          }
      } else {
        // The chest is chosen by the number of quests it asks for: {"claimChest": 3} means the
        // chest for three quests, not the third or fourth chest.
        for (const Ref<DailyChest>& chest : screen->dailyChests)
          if (chest && chest->requiredQuestCount == c.number) {
            found = true;
            if (!chest->canClaim) Log::Warning(s.file, ": ", c.pointer, ": the chest for ", c.number, " quests cannot be claimed now");
            chest->Claim();
            break;
          }
      }
      if (!found) Fail(s.file, c.pointer, c.kind == K::Claim ? "the quest screen has no such quest" : "the quest screen has no such chest");
      Frames(1);
      break;
    }
    case K::Spin:
      SpinCommand(s, c);
      break;
    case K::Ad: {
      const AdAnswer a = c.text == "watch" ? AdAnswer::Watch : c.text == "close" ? AdAnswer::Close : AdAnswer::Fail;
      // An answer with no ad on screen is an error, because the script would otherwise run on out
      // of step with the game.
      if (!ServiceManager::AnswerAd(a)) Fail(s.file, c.pointer + "/ad", "no full-screen ad is up to " + c.text);
      Frames(1);  // the network reports the close at the end of the frame
      break;
    }
    case K::Consent: {
      ConsentForm* form = nullptr;
      engine_.ForEachObject([&](GameObject& g) {
        if (!form) form = g.GetComponent<ConsentForm>();
      });
      // The form's object can exist while nothing is shown, so finding it is not enough.
      if (!form || !form->shown()) Fail(s.file, c.pointer + "/consent", "the consent form is not showing");
      form->Answer(c.text == "allow");
      Frames(1);
      break;
    }
    case K::Dump: {
      std::string path = OutPath(s, c);
      // Whole or not at all: whoever reads the dump never sees half of one.
      std::string err;
      if (!WriteFileAtomic(path, Dump() + "\n", &err)) Fail(s.file, c.pointer + "/dump", "cannot write " + path + ": " + err);
      written_.push_back(path);
      break;
    }
  }
}

// The room menu (when it is open) and the loading panel.
void ScriptRunner::DumpMenu(nlohmann::ordered_json& d) const {
  // Missing parts are written as null, so a reader can tell a scene without a menu from a menu
  // without rooms.
  LoadingPanel* panel = LoadingPanel::Instance();
  d["loadingPanel"] =
      panel ? OrderedJson{{"shown", panel->IsShown()}, {"opacity", panel->opacity()}} : OrderedJson(nullptr);
  LevelSelectScene* menu = LevelSelectScene::Instance();
  if (!menu) {
    d["menu"] = nullptr;
    return;
  }
  OrderedJson rooms = OrderedJson::array();
  for (const Ref<LevelItem>& r : menu->levelItems)
    if (LevelItem* item = r.Get())
      rooms.push_back({{"scene", item->sceneIndex}, {"locked", item->IsLocking()}, {"selected", item->isSelected()}});
  LevelItem* selected = menu->selecting();
  d["menu"] = {{"selected", selected ? OrderedJson(selected->sceneIndex) : OrderedJson(nullptr)}, {"rooms", rooms}};
}

namespace {
// The scene's spin screen, open or not.
SpinController* FindSpin(Engine& engine) {
  SpinController* found = nullptr;
  engine.activeScene().ForEach([&](GameObject& g) {
    // An object already marked for destruction is passed over, so commands and dumps do not pick
    // up a screen that is on its way out.
    if (!found && !g.IsDestroying()) found = g.GetComponent<SpinController>();
  });
  return found;
}

std::string DateText(std::int64_t ticks) {
  const LocalDate t = TimeSystem::DateFromTicks(ticks);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return buf;
}
}  // namespace

// Opens or closes the spin screen, or presses one of its three ways to spin (as its buttons do;
// a paid spin the wallet cannot pay and a free spin not yet due do nothing, as on screen).
void ScriptRunner::SpinCommand(const Script& s, const ScriptCommand& c) {
  SpinController* spin = FindSpin(engine_);
  const std::string at = c.pointer + "/spin";
  if (!spin) Fail(s.file, at, "the scene has no spin screen (load the menu first)");
  GameObject& screen = spin->gameObject();
  if (c.text == "open" || c.text == "close") {
    screen.SetActive(c.text == "open");
    Frames(1);
    return;
  }
  if (!screen.activeInHierarchy()) Fail(s.file, at, "the spin screen is not open (use {\"spin\": \"open\"} first)");
  // The warnings here do not stop the command: the call is still made and the spin screen's own
  // rules decide, just as when a player presses the button.
  if (spin->Spinning()) Log::Warning(s.file, ": ", at, ": the wheel is still turning; the press does nothing");
  if (c.text == "paid") {
    if (!spin->CanPay()) Log::Warning(s.file, ": ", at, ": not enough for a paid spin; nothing happens");
    spin->SpinByCurrency();
  } else if (c.text == "ad") {
    spin->SpinByAd();
  } else {
    if (!SpinController::FreeSpinReady()) Log::Warning(s.file, ": ", at, ": no free spin due yet; nothing happens");
    spin->SpinByFree();
  }
  Frames(1);
}

namespace {
// What the floors under the room took away so far (fallen out through a window or a hole).
OrderedJson FallenOut(Engine& engine) {
  // A room can have several such floors, so their counts are added up.
  int models = 0, objects = 0;
  engine.activeScene().ForEach([&](GameObject& g) {
    if (auto* u = g.GetComponent<UnderLayer>()) {
      models += u->modelsRemoved;
      objects += u->objectsRemoved;
    }
  });
  return {{"models", models}, {"objects", objects}};
}
}  // namespace

// The day's quests as the quest screen counts them, the chests claimed and the red dots.
static OrderedJson QuestState() {
  OrderedJson q;
  q["day"] = Read(StoredKeys::Day);
  OrderedJson list = OrderedJson::array();
  // With no observer the list stays empty, and the rest of the quest state is still written.
  if (QuestObserver* o = QuestObserver::Instance()) {
    const auto& today = o->TodayQuestList();
    for (std::size_t i = 0; i < today.size(); ++i) {
      QuestItem* quest = today[i];
      // Progress and the claimed mark share one stored number: once a quest is claimed, "progress"
      // holds the value kClaimed and no longer the count reached.
      const int p = DailyQuest::GetQuestProgressUnsafe(static_cast<int>(i));
      list.push_back({{"index", i}, {"asset", quest->assetPath}, {"kind", quest->TypeName()}, {"name", quest->QuestName()},
                      {"goal", quest->Goal()}, {"progress", p}, {"claimed", p == DailyQuest::kClaimed},
                      {"reward", quest->RewardsValue()},
                      {"currency", quest->rewardType ? quest->rewardType->currencyName : std::string()}});
    }
  }
  q["list"] = list;
  OrderedJson chests = OrderedJson::array();
  // These are chest positions from 0, not the quest counts that claimChest takes.
  for (int k = 0; k < DailyQuest::CHEST_COUNT; ++k)
    if (DailyQuest::IsChestClaimed(k)) chests.push_back(k);
  q["chestsClaimed"] = chests;
  q["coinsFromQuest"] = Read(StoredKeys::CoinsFromQuest);
  OrderedJson achievements = OrderedJson::array();
  if (AchivementObserver* o = AchivementObserver::Instance())
    for (const auto& a : o->achivements)
      if (a)
        achievements.push_back({{"name", a->achivementName}, {"progress", a->CurrentProgress()},
                                {"milestone", a->CurrentMilestone()}, {"goal", a->Goal()},
                                {"canClaim", a->CanClaim()}, {"allClaimed", a->AllClaimed()}});
  q["achievements"] = achievements;
  q["notify"] = {{"quest", NotifyDot::State(NotifyEventType::Quest)},
                 {"achievement", NotifyDot::State(NotifyEventType::Achievement)}};
  return q;
}

// Reads the state without running a frame. Parts that do not exist now are written as null, zero
// or an empty list, or left out in the case of the date and the spin screen. The fields keep the
// order in which they are added, so two dumps can be compared line by line.
std::string ScriptRunner::Dump() const {
  OrderedJson d;
  d["scene"] = engine_.activeScene().buildIndex;
  d["time"] = Time::time;
  d["frame"] = Time::frameCount;
  // The date is written after a date command has set the clock; otherwise the real time would make
  // two runs of the same script differ.
  if (dateSet_) {
    const LocalDate t = TimeSystem::Today();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    d["date"] = buf;
  }
  OrderedJson objects = OrderedJson::array();
  for (auto& t : tracked_) {
    VoxelObject* v = t->object.Get();
    // An object being destroyed can still be reached through its reference, but it counts as gone.
    // A model that began with 500 voxels is then listed with 500 at the start, 0 active and
    // destroyed true.
    bool alive = v && !v->IsDestroying();
    OrderedJson o;
    o["name"] = t->name;
    o["initialVoxelCount"] = t->initialVoxelCount;
    o["destructible"] = alive && v->destructible;
    o["activeVoxels"] = alive ? v->GetVoxelCount() : 0;
    o["destroyed"] = alive ? v->isDestroyed : true;
    objects.push_back(o);
  }
  d["voxelObjects"] = objects;
  d["destructProgress"] = {{"total", DestructProgress::TotalVoxel}, {"destroyed", DestructProgress::DestroyedVoxel}};
  d["piecesCut"] = {{"separated", pieces_->separated},
                    {"breakPoints", pieces_->breakPoints},
                    {"supportsGivenWay", pieces_->supportsGivenWay}};
  d["ragdollsDestroyed"] = ragdollsDestroyed_;
  // Asking first avoids reading a wallet that has not been loaded; the dump then shows 0 for both
  // currencies.
  bool wallet = PlayerGlobalInfo::IsInitialized();
  d["wallet"] = {{"Coin", wallet ? PlayerGlobalInfo::GetCurrency(Currency::Coin) : 0},
                 {"Gem", wallet ? PlayerGlobalInfo::GetCurrency(Currency::Gem) : 0}};
  // Loose cubes: the physical cubes knocked out of the models that are in play now.
  // The pool's cubes in flight, plus the short-lived cubes a room without a pool makes directly.
  int loose = 0;
  for (const Ref<VoxelPooledObject>& c : VoxelPool::Queue())
    if (c && c->gameObject().activeInHierarchy()) ++loose;
  engine_.activeScene().ForEach([&](GameObject& g) {
    // Pooled cubes were counted in the loop above, so they are left out here and no cube is
    // counted twice.
    if (g.name == "VoxelCube" && !g.GetComponent<VoxelPooledObject>() && g.activeInHierarchy() && !g.IsDestroying())
      ++loose;
  });
  d["looseCubesActive"] = loose;
  d["fallenOut"] = FallenOut(engine_);
  d["analyticsEvents"] = ServiceManager::EventsWritten();
  const AdCounters& ads = ServiceManager::counters();
  IAd* wrapper = ServiceManager::ads();
  d["ads"] = {{"interstitialsShown", ads.interstitialsShown},
              {"interstitialsSkipped", ads.interstitialsSkipped},
              {"rewardedShown", ads.rewardedShown},
              {"rewardsPaid", ads.rewardsPaid},
              {"rewardsNotPaid", ads.rewardsNotPaid},
              {"rewardedNotReady", ads.rewardedNotReady},
              {"appOpenShown", ads.appOpenShown},
              {"impressions", ads.impressions},
              {"showing", wrapper && wrapper->IsShowingAds()},
              {"interTimerReady", ServiceManager::IsTimerInterReady()}};
  d["analytics"] = {{"ready", ServiceManager::IsAnalyticsReady()},
                    {"failed", ServiceManager::FailedInitAnalytics()},
                    {"queuedEvents", ServiceManager::QueuedEvents()},
                    {"droppedEvents", ads.eventsDropped}};
  Weapon* current = WeaponControl::CurrentWeapon();
  d["currentWeapon"] = current ? OrderedJson(current->name) : OrderedJson(nullptr);
  OrderedJson weapons = OrderedJson::array();
  // Group and index are written as the weapon command takes them, so an entry such as group 1,
  // index 2 can be used as {"weapon": [1, 2]}.
  if (WeaponDefine* def = Catalogue())
    for (int g = 0; g < def->GroupCount(); ++g) {
      auto group = def->Group(g);
      for (int i = 0; i < static_cast<int>(group.size()); ++i)
        weapons.push_back({{"group", g}, {"index", i}, {"name", group[static_cast<std::size_t>(i)]->name},
                           {"type", group[static_cast<std::size_t>(i)]->TypeName()}});
    }
  d["weapons"] = weapons;
  d["quests"] = QuestState();
  d["shop"] = DumpShop(Shop());
  // In a scene without a spin screen the "spin" field is absent; with a closed one it is present
  // and "open" is false.
  if (SpinController* spin = FindSpin(engine_)) {
    OrderedJson sp;
    sp["open"] = spin->gameObject().activeInHierarchy();
    sp["spinning"] = spin->Spinning();
    sp["drawn"] = spin->choosenRewardIndex;
    sp["wheelAngle"] = spin->WheelAngle();
    sp["freeSpinReady"] = SpinController::FreeSpinReady();
    sp["nextFreeSpin"] = DateText(SpinController::NextFreeSpinTicks());
    // An empty name means there is no prize to report, and it is written as null.
    sp["lastPrize"] = spin->LastPrize().empty() ? OrderedJson(nullptr) : OrderedJson(spin->LastPrize());
    sp["lastPrizeAmount"] = spin->LastPrizeAmount();
    d["spin"] = sp;
  }
  DumpMenu(d);
  return d.dump(2);
}

}  // namespace rb
