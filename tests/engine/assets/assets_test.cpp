// Authored JSON: scenes, templates, data assets and their error messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "TestData.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"

using namespace rb;

namespace {

// The values are the indices into EnumNames, so the JSON may give a mood as "Angry" or as 1, and 2
// is refused.
enum class Mood { Calm, Angry };
// The pointer is never read; its type picks the overload for this enum. The names must stay in the
// order of the enum's values, since error messages pair them as 0 Calm, 1 Angry.
const std::vector<std::string>& EnumNames(Mood*) {
  static const std::vector<std::string> n = {"Calm", "Angry"};
  return n;
}

// Neither an Asset nor a Component: a plain struct with a Reflect of its own is enough to be read
// as a nested JSON object, and its fields extend the error pointer, as in /stats/hp.
struct Stats {
  int hp = 10;
  float speed = 1.5f;
  void Reflect(Fields& f) { f("hp", hp)("speed", speed); }
};

// One field of each kind the loader is tested on: text, number, list, enum, colour and nested
// struct. The initial values matter, because a field left out of the JSON keeps them.
struct TestWeapon : Asset {
  std::string displayName = "none";
  float strength = 1.f;
  std::vector<int> levels;
  Mood mood = Mood::Calm;
  glm::vec4 color{1.f};
  Stats stats;
  void Reflect(Fields& f) override {
    f("displayName", displayName)("strength", strength)("levels", levels)("mood", mood)("color", color)("stats", stats);
  }
};
RB_ASSET(TestWeapon);

// The general-purpose component of these tests. It holds the three kinds of reference: to an
// object, to a component on another object, and to a data asset.
struct Holder : Component {
  float impactSizeScale = 1.f;
  Ref<GameObject> target;
  Ref<Holder> peer;
  AssetRef<TestWeapon> weapon;
  // Stays -1 until Awake runs, then becomes 0 or 1 depending on whether the target was already
  // resolved, so a missing Awake can be told from one that came too early.
  int awakeSawTarget = -1;
  void Reflect(Fields& f) override {
    f("impactSizeScale", impactSizeScale)("target", target)("peer", peer)("weapon", weapon);
  }
  void Awake() override { awakeSawTarget = target ? 1 : 0; }
};
RB_COMPONENT(Holder);

// Authored values with rules beyond their type.
struct RuledAsset : Asset {
  float fireDelay = 0.5f;
  int count = 1;
  glm::vec3 size{1.f};
  Mood mood = Mood::Calm;
  AssetRef<TestWeapon> projectile;
  // The order of these calls is the order in which the problems of a file are reported, which the
  // test of several problems at once compares exactly.
  void Reflect(Fields& f) override {
    f("fireDelay", fireDelay, AtLeast(0));
    f("count", count, AtLeast(0));
    f("size", size, InRange(0.1, 10));
    f("mood", mood);
    f("projectile", projectile, Required());
  }
};
RB_ASSET(RuledAsset);

// Reactions authored in scene data: an event bound to methods by name.
struct Lamp : Component {
  // A count instead of a flag, so that a binding called twice, or one that reaches the wrong lamp,
  // shows up in the number.
  int on = 0;
  void TurnOn() { ++on; }
};
RB_COMPONENT(Lamp);
RB_METHOD(Lamp, TurnOn);
struct Plate : Component {
  // The event carries an int, yet it can be bound to TurnOn, which takes no argument; listeners
  // added in code do receive the value.
  AuthoredEvent<int> onPressed;
  void Reflect(Fields& f) override { f("onPressed", onPressed); }
};
RB_COMPONENT(Plate);

// Gives each test an empty scratch folder as the only asset root, so file names such as "s.json"
// can be reused between tests, and an Engine whose active scene the files are loaded into.
class AssetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = rbtest::ScratchDir("assets");
    AssetDatabase::SetRoots({dir});
    // The cache is keyed by name, so an asset loaded earlier under the same name would otherwise
    // be returned in place of the file this test writes.
    AssetDatabase::Clear();
  }
  void TearDown() override {
    AssetDatabase::Clear();
    // Roots are set for the whole process and not per Engine, so the build's own asset folders are
    // put back for whatever runs next.
    AssetDatabase::SetRoots({RUBBLE_GEN_ASSET_DIR, RUBBLE_ASSET_DIR});
  }
  void Write(const std::string& rel, const std::string& text) {
    auto p = std::filesystem::path(dir) / rel;
    std::filesystem::create_directories(p.parent_path());
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the caller loads it.
    std::ofstream(p) << text;
  }
  // Returns the message of an AssetError, or "no error" when f succeeds, which matches none of the
  // expected texts, so a load that wrongly succeeds fails the check and shows why. Other exception
  // types pass through and fail the test.
  std::string ErrorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const AssetError& e) {
      return e.what();
    }
    return "no error";
  }
  Engine engine;
  std::string dir;
};

TEST_F(AssetsTest, DataAssetLoadsEveryFieldKindOnceAndShared) {
  Write("w.json", R"({"type": "TestWeapon", "displayName": "Rail", "strength": 2.5, "levels": [1, 2],
                      "mood": "Angry", "color": "#ff000080", "stats": {"hp": 3}})");
  auto w = AssetDatabase::Load<TestWeapon>("w.json");
  EXPECT_EQ(w->displayName, "Rail");
  EXPECT_FLOAT_EQ(w->strength, 2.5f);
  EXPECT_EQ(w->levels, (std::vector<int>{1, 2}));
  EXPECT_EQ(w->mood, Mood::Angry);
  // The last two hex digits are alpha: 80 is 128, so 128 / 255, about 0.502.
  EXPECT_NEAR(w->color.a, 128.f / 255.f, 1e-6f);
  EXPECT_EQ(w->stats.hp, 3);
  EXPECT_FLOAT_EQ(w->stats.speed, 1.5f);  // default kept
  // The same pointer, not just equal values: a second load by the same name shares the first
  // asset.
  EXPECT_EQ(AssetDatabase::Load<TestWeapon>("w.json").get(), w.get());
}

// Each case breaks one thing in a file and expects the message to begin its location with the file
// name, followed by the JSON pointer to the faulty value, list indices included.
TEST_F(AssetsTest, ErrorsNameTheFileAndTheJsonPointer) {
  struct Case {
    const char* json;
    const char* expected;
  };
  // Two limits are told apart for numbers: 1e999 does not fit a double and fails while the JSON is
  // parsed, while 1e300 fits a double but not the float field. For integers, 4294967297 would wrap
  // to 1 if it were cut to 32 bits, so it has to be refused.
  const Case cases[] = {
      {R"({"type": "TestWeapon", "strength": "high"})", "bad.json: /strength: expected a number"},
      {R"({"type": "TestWeapon", "stats": {"hp": 1, "armour": 2}})", "bad.json: /stats/armour: unknown field"},
      {R"({"type": "TestWeapon", "levels": [1, "x"]})", "bad.json: /levels/1: expected an integer"},
      {R"({"type": "TestWeapon", "mood": "Sleepy"})", "bad.json: /mood: unknown value \"Sleepy\""},
      {R"({"type": "Nope"})", "bad.json: /type: unknown asset type \"Nope\""},
      {R"({"type": "TestWeapon", )", "bad.json: invalid JSON"},
      // Every failure of the JSON library names the place, a number too big for a double too.
      {R"({"type": "TestWeapon", "strength": 1e999})", "bad.json: /strength: number out of range: 1e999"},
      {R"({"type": "TestWeapon", "levels": [1, 2, -1e400]})", "bad.json: /levels/2: number out of range"},
      {R"({"type": "TestWeapon", "stats": {"hp": 1, "speed": 1e400}})", "bad.json: /stats/speed: number out of range"},
      // Whole-number fields take only what fits: no truncation, no undefined cast.
      {R"({"type": "TestWeapon", "levels": [3e9]})", "bad.json: /levels/0: expected an integer from -2147483648 to 2147483647"},
      {R"({"type": "TestWeapon", "levels": [4294967297]})", "bad.json: /levels/0: expected an integer from"},
      {R"({"type": "TestWeapon", "levels": [-2147483649]})", "bad.json: /levels/0: expected an integer from"},
      {R"({"type": "TestWeapon", "levels": [1e300]})", "bad.json: /levels/0: expected an integer from"},
      {R"({"type": "TestWeapon", "levels": [2.5]})", "bad.json: /levels/0: expected an integer"},
      {R"({"type": "TestWeapon", "strength": 1e300})", "bad.json: /strength: number 1e+300 is out of range"},
      {R"({"type": "TestWeapon", "mood": 99999999999})", "bad.json: /mood: expected an integer from"},
  };
  for (const Case& c : cases) {
    // All cases share one file name, so the cache is emptied before each rewrite.
    AssetDatabase::Clear();
    Write("bad.json", c.json);
    std::string err = ErrorOf([] { AssetDatabase::Load("bad.json"); });
    // A substring match, so an expected text may stop early, as "expected an integer from" does
    // before the limits.
    EXPECT_NE(err.find(c.expected), std::string::npos) << err;
  }
  EXPECT_NE(ErrorOf([] { AssetDatabase::Load("missing.json"); }).find("missing.json: file not found"), std::string::npos);

  // Edges that fit are read exactly.
  AssetDatabase::Clear();
  // The two ends of the int range, and two numbers written as floating point: 3.0 and 2e9 are
  // whole and fit, so they are accepted where 2.5 was not.
  Write("edge.json", R"({"type": "TestWeapon", "levels": [2147483647, -2147483648, 3.0, 2e9]})");
  EXPECT_EQ(AssetDatabase::Load<TestWeapon>("edge.json")->levels, (std::vector<int>{2147483647, -2147483648, 3, 2000000000}));
}

// Rules attached to fields in Reflect are checked at load, and a failed load carries the complete
// list of problems instead of stopping at the first.
TEST_F(AssetsTest, FieldRulesAndEveryProblemOfAFileAtOnce) {
  Write("w.json", R"({"type": "TestWeapon"})");
  struct Case {
    const char* fields;  // after "type"
    std::vector<std::string> problems;
  };
  // The second case sits on the limits, which are inclusive: 0 passes AtLeast(0), and 0.1 and 10
  // pass InRange(0.1, 10). A vector is checked per component, so [1, 11, 1] names the 11. A null
  // reference counts as missing for a Required field. Unknown fields come after the problems of
  // known ones.
  const Case cases[] = {
      {R"("projectile": "w.json")", {}},
      {R"("projectile": "w.json", "fireDelay": 0, "count": 0, "size": [0.1, 10, 5], "mood": 1)", {}},
      {R"("projectile": "w.json", "fireDelay": -0.1)", {"r.json: /fireDelay: -0.1 is out of range: must be at least 0"}},
      {R"("projectile": "w.json", "count": -3)", {"r.json: /count: -3 is out of range: must be at least 0"}},
      {R"("projectile": "w.json", "size": [1, 11, 1])", {"r.json: /size: 11 is out of range: must be 0.1 to 10"}},
      {R"("projectile": "w.json", "mood": 2)", {"r.json: /mood: 2 is not one of the values (0 Calm, 1 Angry)"}},
      {R"("fireDelay": 1)", {"r.json: /projectile: required field is missing"}},
      {R"("projectile": null)", {"r.json: /projectile: required field is missing"}},
      // One pass names them all, in the order of the fields.
      {R"("fireDelay": "soon", "count": -1, "colour": 3, "mood": "Sleepy")",
       {"r.json: /fireDelay: expected a number", "r.json: /count: -1 is out of range: must be at least 0",
        "r.json: /mood: unknown value \"Sleepy\"", "r.json: /projectile: required field is missing",
        "r.json: /colour: unknown field"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    AssetDatabase::Clear();
    // The raw string leaves the object open after "type"; the case's fields and the final brace
    // complete it.
    Write("r.json", std::string(R"({"type": "RuledAsset", )") + c.fields + "}");
    std::vector<std::string> got;
    try {
      AssetDatabase::Load("r.json");
    } catch (const AssetError& e) {
      for (auto& p : e.problems()) got.push_back(p.Line());
      EXPECT_EQ(std::string(e.what()), got.front());  // the error reads as its first problem
    }
    // A valid file throws nothing, so got stays empty and equals the empty list of the first two
    // cases. The whole lists are compared, so an extra problem or a different order fails as well.
    EXPECT_EQ(got, c.problems);
  }
}

// Loading has to create the objects first, then connect references, then call Awake. A refers to
// B, which comes later in the file, so its target cannot be resolved while A is being read.
TEST_F(AssetsTest, SceneBuildsObjectsResolvesReferencesBeforeAwake) {
  Write("w.json", R"({"type": "TestWeapon", "strength": 4})");
  Write("s.json", R"({"type": "Scene", "name": "Test", "objects": [
      {"name": "A", "id": "a", "position": [1, 2, 3], "components": [
          {"type": "Holder", "impactSizeScale": 2, "target": "b", "peer": "b", "weapon": "w.json"}]},
      {"name": "B", "id": "b", "children": [{"name": "Kid", "layer": 9, "components": [{"type": "Holder"}]}],
       "components": [{"type": "Holder"}]}]})");
  Scene& s = engine.activeScene();
  LoadSceneFile("s.json", s);
  GameObject* a = s.Find("A");
  ASSERT_NE(a, nullptr);
  auto* h = a->GetComponent<Holder>();
  EXPECT_FLOAT_EQ(h->impactSizeScale, 2.f);
  EXPECT_EQ(h->target.Get(), s.Find("B"));
  // The same id "b" serves both kinds of reference: as target it gives the object, as peer the
  // Holder found on that object.
  EXPECT_EQ(h->peer.Get(), s.Find("B")->GetComponent<Holder>());
  EXPECT_FLOAT_EQ(h->weapon->strength, 4.f);
  // Holder records this in Awake, so 1 proves the forward reference was already set by then.
  EXPECT_EQ(h->awakeSawTarget, 1);
  EXPECT_EQ(s.Find("Kid")->layer, 9);
  EXPECT_FLOAT_EQ(a->transform().position().y, 2.f);
}

// A failed load must leave the scene as it was before, whether it fails on a field value, an
// unresolved id or an unknown component type.
TEST_F(AssetsTest, BrokenSceneNamesPointerAndLeavesNothingBehind) {
  Write("s.json", R"({"type": "Scene", "objects": [{"name": "A"},
      {"name": "B", "components": [{"type": "Holder", "impactSizeScale": true}]}]})");
  std::string err = ErrorOf([&] { LoadSceneFile("s.json", engine.activeScene()); });
  EXPECT_NE(err.find("s.json: /objects/1/components/0/impactSizeScale: expected a number"), std::string::npos) << err;
  // The fault is in the second object, so a count of 0 also means the valid first object A did not
  // stay behind.
  EXPECT_EQ(engine.activeScene().objectCount(), 0u);
  // This file is well formed field by field; the fault appears when the id is looked up among the
  // loaded objects.
  Write("s2.json", R"({"type": "Scene", "objects": [{"name": "A", "components": [{"type": "Holder", "target": "ghost"}]}]})");
  err = ErrorOf([&] { LoadSceneFile("s2.json", engine.activeScene()); });
  EXPECT_NE(err.find("/objects/0/components/0/target: no object with id \"ghost\""), std::string::npos) << err;
  // A failure after objects with children: the half-built trees go without touching freed children.
  Write("s3.json", R"({"type": "Scene", "objects": [{"name": "P", "children": [{"name": "C1"}, {"name": "C2"}]},
      {"name": "Q", "components": [{"type": "NoSuchComponent"}]}]})");
  err = ErrorOf([&] { LoadSceneFile("s3.json", engine.activeScene()); });
  EXPECT_NE(err.find("s3.json: /objects/1/components/0"), std::string::npos) << err;
  EXPECT_EQ(engine.activeScene().objectCount(), 0u);
}

// Bindings written in scene data name an object id, a component type and a method. Raising the
// event must reach them along with listeners added in code, and a name that does not exist must be
// reported at load and not when the event is raised.
TEST_F(AssetsTest, AuthoredEventsCallMethodsByNameAndBadNamesAreErrorsAtTheirPlace) {
  Write("s.json", R"({"type": "Scene", "objects": [
      {"name": "Lamp", "id": "lamp", "components": [{"type": "Lamp"}]},
      {"name": "Spark", "id": "spark", "active": false},
      {"name": "Plate", "components": [{"type": "Lamp"}, {"type": "Plate", "onPressed": [
          {"target": "lamp", "component": "Lamp", "method": "TurnOn"},
          {"component": "Lamp", "method": "TurnOn"},
          {"target": "spark", "component": "GameObject", "method": "Activate"}]}]}]})");
  LoadSceneFile("s.json", engine.activeScene());
  GameObject* plate = engine.activeScene().Find("Plate");
  ASSERT_NE(plate, nullptr);
  int heard = 0;
  plate->GetComponent<Plate>()->onPressed.Add([&heard](int) { ++heard; });  // code listens as well
  // One raise goes through three bindings and the lambda: the lamp found by id, the Lamp on the
  // plate itself, and Activate on an object that starts inactive.
  plate->GetComponent<Plate>()->onPressed.Raise(7);
  EXPECT_EQ(engine.activeScene().Find("Lamp")->GetComponent<Lamp>()->on, 1);
  EXPECT_EQ(plate->GetComponent<Lamp>()->on, 1);  // no target: the owner
  EXPECT_TRUE(engine.activeScene().Find("Spark")->activeSelf());
  EXPECT_EQ(heard, 1);
  // A copy keeps its bindings, pointing into the copy.
  GameObject* copy = Instantiate(*plate);
  copy->GetComponent<Plate>()->onPressed.Raise(1);
  // The original's Lamp already stood at 1. Lamp does not reflect its counter, so the copy starts
  // at 0 and one raise brings it to 1, while the original's count stays unchanged below.
  EXPECT_EQ(copy->GetComponent<Lamp>()->on, 1);
  EXPECT_EQ(plate->GetComponent<Lamp>()->on, 1);
  EXPECT_EQ(engine.activeScene().Find("Lamp")->GetComponent<Lamp>()->on, 2);  // outside the copy: the same lamp

  // Starts from an empty scene, so that the object count of 0 checked at the end speaks for the
  // failed loads alone.
  engine.ReplaceActiveScene(std::make_unique<Scene>());
  Write("bad.json", R"({"type": "Scene", "objects": [
      {"name": "Lamp", "id": "lamp", "components": [{"type": "Lamp"}]},
      {"name": "Plate", "components": [{"type": "Plate", "onPressed": [
          {"target": "lamp", "component": "Lamp", "method": "Explode"},
          {"target": "lamp", "component": "Plate", "method": "TurnOn"},
          {"target": "ghost", "component": "Lamp", "method": "TurnOn"},
          {"target": "lamp", "component": "GameObject", "method": "Fly"},
          {"component": "Lamp"}]}]}]})");
  std::vector<std::string> got;
  try {
    LoadSceneFile("bad.json", engine.activeScene());
  } catch (const AssetError& e) {
    for (const auto& p : e.problems()) got.push_back(p.Line());
  }
  const std::string at = "bad.json: /objects/1/components/0/onPressed/";
  // All five entries are wrong, but the missing method is the only one reported: it is found while
  // the fields are read, and the names of the other four are looked up in a later stage that this
  // load does not reach.
  EXPECT_EQ(got, (std::vector<std::string>{at + "4/method: required field is missing"}));
  // The four wrong names again, without the incomplete entry, so the load gets as far as looking
  // them up. Each sits in a Plate of its own, which makes the component index in the pointer tell
  // them apart.
  Write("bad.json", R"({"type": "Scene", "objects": [
      {"name": "Lamp", "id": "lamp", "components": [{"type": "Lamp"}]},
      {"name": "Plate", "components": [{"type": "Plate", "onPressed": [
          {"target": "lamp", "component": "Lamp", "method": "Explode"}]}, {"type": "Plate", "onPressed": [
          {"target": "lamp", "component": "Plate", "method": "TurnOn"}]}, {"type": "Plate", "onPressed": [
          {"target": "ghost", "component": "Lamp", "method": "TurnOn"}]}, {"type": "Plate", "onPressed": [
          {"target": "lamp", "component": "GameObject", "method": "Fly"}]}]}]})");
  got.clear();
  try {
    LoadSceneFile("bad.json", engine.activeScene());
  } catch (const AssetError& e) {
    for (const auto& p : e.problems()) got.push_back(p.Line());
  }
  const std::string c = "bad.json: /objects/1/components/";
  // All four come from a single load. The messages for unknown methods list the ones that exist,
  // so registering another method on Lamp with RB_METHOD changes the first expected text.
  EXPECT_EQ(got, (std::vector<std::string>{
                     c + "0/onPressed/0/method: Lamp has no method \"Explode\" (has TurnOn)",
                     c + "1/onPressed/0/component: object \"Lamp\" has no Plate",
                     c + "2/onPressed/0/target: no object with id \"ghost\"",
                     c + "3/onPressed/0/method: GameObject has no method \"Fly\" (has Activate, Deactivate, Destroy)"}));
  EXPECT_EQ(engine.activeScene().objectCount(), 0u);
}

// Follows one template through three ways of making an object: placed in a scene with overrides,
// instantiated from code, and copied from a live object.
TEST_F(AssetsTest, TemplatesInstantiateWithOverridesAndLiveObjectsCopy) {
  Write("t.json", R"({"type": "Template", "object": {"name": "Crate", "id": "root",
      "components": [{"type": "Holder", "impactSizeScale": 3, "target": "root"}],
      "children": [{"name": "Lid"}]}})");
  // A key of "set" without a path, here "Holder", addresses the component on the template's root
  // object.
  Write("s.json", R"({"type": "Scene", "objects": [
      {"template": "t.json", "name": "Crate1", "position": [5, 0, 0], "set": {"Holder": {"impactSizeScale": 7}}}]})");
  LoadSceneFile("s.json", engine.activeScene());
  GameObject* c1 = engine.activeScene().Find("Crate1");
  ASSERT_NE(c1, nullptr);
  EXPECT_FLOAT_EQ(c1->GetComponent<Holder>()->impactSizeScale, 7.f);
  // The template's id "root" resolves to this instance even though the scene gave the object
  // another name.
  EXPECT_EQ(c1->GetComponent<Holder>()->target.Get(), c1);

  auto t = AssetDatabase::Load<Template>("t.json");
  GameObject* c2 = Instantiate(*t, {0, 1, 0}, glm::quat(1, 0, 0, 0));
  // The scene's 7 went into its own instance only; the shared template still yields 3.
  EXPECT_FLOAT_EQ(c2->GetComponent<Holder>()->impactSizeScale, 3.f);
  EXPECT_NE(c2->transform().Find("Lid"), nullptr);

  GameObject* copy = Instantiate(*c1);
  EXPECT_EQ(copy->name, "Crate1(Clone)");
  // A copy takes the live object's current values, so it gets the overridden 7 and not the
  // template's 3, and it keeps the position as well.
  EXPECT_FLOAT_EQ(copy->GetComponent<Holder>()->impactSizeScale, 7.f);
  EXPECT_EQ(copy->GetComponent<Holder>()->target.Get(), copy);  // inner reference follows the copy
  EXPECT_NE(copy->transform().Find("Lid"), nullptr);
  EXPECT_FLOAT_EQ(copy->transform().position().x, 5.f);
}

// A template of a small panel: the root, a "Panel" with a "Title", and two rows of the same name.
constexpr const char* kPanelTemplate = R"({"type": "Template", "object": {"name": "Dialog", "id": "root",
    "components": [{"type": "Holder", "impactSizeScale": 1, "target": "title"}],
    "children": [
      {"name": "Panel", "children": [{"name": "Title", "id": "title", "components": [{"type": "Holder"}]}]},
      {"name": "Row", "components": [{"type": "Holder", "impactSizeScale": 10}]},
      {"name": "Row", "components": [{"type": "Holder", "impactSizeScale": 20}, {"type": "Holder"}]}]}})";

// Overrides are addressed by a path of child names ending in a component type or in GameObject,
// with [n] to choose among equal names. The test stacks three layers: the base dialog, a variant
// that is an instance of it, and a scene instance of the variant.
TEST_F(AssetsTest, TemplateInstancesSetAndAddByPath) {
  Write("dialog.json", kPanelTemplate);
  // A variant is a template whose object is an instance of the base.
  Write("dialog_wide.json", R"({"type": "Template", "object": {"template": "dialog.json", "name": "WideDialog",
      "set": {"Panel/Title/Holder": {"impactSizeScale": 4}}}})");
  // Row[0] is renamed to "First" in the same "set" that addresses Row[1], and the rename must not
  // shift what Row[1] means. Target "body" names an object that this instance's own "add" creates.
  Write("s.json", R"({"type": "Scene", "objects": [
      {"name": "Outside", "id": "outside"},
      {"template": "dialog_wide.json", "name": "Shop", "layer": "UI", "tag": "Screen",
       "add": {"components": [{"type": "Holder", "target": "outside"}],
               "Panel": {"children": [{"name": "Body", "id": "body"}]}},
       "set": {"Panel/Title/GameObject": {"id": "shopTitle", "active": false, "position": [0, 5, 0]},
               "Row[1]/Holder[1]": {"impactSizeScale": 30, "peer": "self", "target": "body"},
               "Row[0]/GameObject": {"layer": 9, "name": "First"},
               "Panel/Body/GameObject": {"tag": "added"}}},
      {"name": "Reader", "components": [{"type": "Holder", "target": "shopTitle"}]}]})");
  LoadSceneFile("s.json", engine.activeScene());
  Scene& s = engine.activeScene();
  GameObject* shop = s.Find("Shop");
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(shop->layer, LayerMask::NameToLayer("UI"));
  EXPECT_EQ(shop->tag, "Screen");
  Transform* title = shop->transform().Find("Panel/Title");
  ASSERT_NE(title, nullptr);
  // The base leaves this Holder at its default of 1 and the scene does not touch the value, so 4
  // can come only from the variant in between.
  EXPECT_FLOAT_EQ(title->gameObject().GetComponent<Holder>()->impactSizeScale, 4.f);  // from the variant
  EXPECT_FALSE(title->gameObject().activeSelf());
  EXPECT_FLOAT_EQ(title->localPosition().y, 5.f);
  // The template's inner reference still points inside this instance; the scene reaches the title
  // through the id it gave it.
  auto roots = shop->GetComponents<Holder>();
  // Added components follow those of the template: index 0 is the dialog's own Holder, index 1 the
  // one from "add".
  ASSERT_EQ(roots.size(), 2u);
  // The scene gave the title the new id "shopTitle", yet the template's own reference by "title"
  // still has to find it.
  EXPECT_EQ(roots[0]->target.Get(), &title->gameObject());
  EXPECT_EQ(roots[1]->target.Get(), s.Find("Outside"));
  EXPECT_EQ(s.Find("Reader")->GetComponent<Holder>()->target.Get(), &title->gameObject());
  // Rows: the first renamed and relayered, the second's second Holder changed, the first kept.
  ASSERT_EQ(shop->transform().childCount(), 3);
  // Fetched by index because the rename leaves the rows with different names. The order is Panel,
  // then the two rows; Body went under Panel, so the root keeps three children.
  GameObject& first = shop->transform().GetChild(1)->gameObject();
  GameObject& second = shop->transform().GetChild(2)->gameObject();
  EXPECT_EQ(first.name, "First");
  EXPECT_EQ(first.layer, 9);
  auto rowHolders = second.GetComponents<Holder>();
  // The override named Holder[1] on the second row, so the first Holder there keeps the template's
  // 20.
  EXPECT_FLOAT_EQ(rowHolders[0]->impactSizeScale, 20.f);
  EXPECT_FLOAT_EQ(rowHolders[1]->impactSizeScale, 30.f);
  EXPECT_EQ(rowHolders[1]->peer.Get(), rowHolders[0]);  // "self" is the object set, not the root
  Transform* body = shop->transform().Find("Panel/Body");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->gameObject().tag, "added");  // a set reaches what an add made
  EXPECT_EQ(rowHolders[1]->target.Get(), &body->gameObject());
  // Awake ran once the overrides were in: the root's Holder saw its target.
  EXPECT_EQ(roots[1]->awakeSawTarget, 1);

  // Instantiated from code the variant carries its own change only.
  GameObject* plain = Instantiate("dialog_wide.json", {0, 0, 0}, glm::quat(1, 0, 0, 0));
  EXPECT_EQ(plain->name, "WideDialog");
  EXPECT_FLOAT_EQ(plain->transform().Find("Panel/Title")->gameObject().GetComponent<Holder>()->impactSizeScale, 4.f);
  EXPECT_TRUE(plain->transform().Find("Panel/Title")->gameObject().activeSelf());
}

// An override that cannot be applied is an error at its place in the file that wrote it, and the
// message helps to correct the path, for example by giving the range of valid indices.
TEST_F(AssetsTest, TemplateOverrideErrorsNameFileAndPointer) {
  Write("dialog.json", kPanelTemplate);
  // The two templates include each other, one as its object's base and the other through a child,
  // so the loop check has to follow both routes.
  Write("loop_a.json", R"({"type": "Template", "object": {"template": "loop_b.json"}})");
  Write("loop_b.json", R"({"type": "Template", "object": {"name": "B", "children": [{"template": "loop_a.json"}]}})");
  Write("bad_variant.json", R"({"type": "Template", "object": {"template": "dialog.json",
      "set": {"Panel/Holder": {"impactSizeScale": 1}}}})");
  struct Case {
    const char* object;
    const char* expected;
  };
  // The whole path is a single JSON key, and a slash inside a key is written ~1 in a JSON pointer:
  // "Panel/Nope/Holder" appears as Panel~1Nope~1Holder. Expected texts without a file name match
  // the rest of the message only.
  const Case cases[] = {
      {R"({"template": "dialog.json", "set": {"Panel/Nope/Holder": {}}})",
       "s.json: /objects/0/set/Panel~1Nope~1Holder: \"Panel\" has no child named \"Nope\""},
      {R"({"template": "dialog.json", "set": {"Panel/Title/Text": {}}})",
       "s.json: /objects/0/set/Panel~1Title~1Text: \"Panel/Title\" has no component of type \"Text\""},
      {R"({"template": "dialog.json", "set": {"Row/Holder": {}}})",
       "/objects/0/set/Row~1Holder: the template's root has 2 children named \"Row\"; write Row[0] to Row[1]"},
      {R"({"template": "dialog.json", "set": {"Row[2]/Holder": {}}})",
       "/objects/0/set/Row[2]~1Holder: the template's root has 2 children named \"Row\", so no [2]"},
      {R"({"template": "dialog.json", "set": {"Row[1]/Holder": {}}})",
       "/objects/0/set/Row[1]~1Holder: \"Row[1]\" has 2 components of type \"Holder\"; write Holder[0] to Holder[1]"},
      {R"({"template": "dialog.json", "set": {"Panel/Title/Holder": {"impactSizeScale": "big"}}})",
       "s.json: /objects/0/set/Panel~1Title~1Holder/impactSizeScale: expected a number"},
      {R"({"template": "dialog.json", "set": {"Panel/Title/Holder": {"target": "ghost"}}})",
       "s.json: /objects/0/set/Panel~1Title~1Holder/target: no object with id \"ghost\""},
      {R"({"template": "dialog.json", "set": {"Panel/GameObject": {"components": []}}})",
       "/objects/0/set/Panel~1GameObject/components: unknown field"},
      {R"({"template": "dialog.json", "add": {"Panel": {"widgets": []}}})", "/objects/0/add/Panel/widgets: unknown field"},
      {R"({"template": "dialog.json", "add": {"children": [{"name": "X", "components": [{"type": "Nope"}]}]}})",
       "/objects/0/add/children/0/components/0/type: unknown component type \"Nope\""},
      {R"({"template": "dialog.json", "children": []})", "/objects/0/children: not allowed on a template instance; use \"add\""},
      {R"({"name": "Plain", "set": {}})", "/objects/0/set: only a template instance takes \"set\""},
      {R"({"name": "Plain", "layer": "Nowhere"})", "s.json: /objects/0/layer: unknown layer \"Nowhere\""},
      {R"({"name": "Plain", "layer": 40})", "s.json: /objects/0/layer: layer must be 0 to 31"},
      {R"({"template": "loop_a.json"})", "template includes itself: loop_a.json -> loop_b.json -> loop_a.json"},
      // A broken variant names its own file, wherever it is used.
      {R"({"template": "bad_variant.json"})", "bad_variant.json: /object/set/Panel~1Holder: \"Panel\" has no component"},
  };
  for (const Case& c : cases) {
    Write("s.json", std::string(R"({"type": "Scene", "objects": [)") + c.object + "]}");
    // Drops whatever the previous case left loaded, templates included, so each case reads its
    // files afresh.
    AssetDatabase::Clear();
    std::string err = ErrorOf([&] { LoadSceneFile("s.json", engine.activeScene()); });
    EXPECT_NE(err.find(c.expected), std::string::npos) << c.object << "\n  gave: " << err;
    // Checked inside the loop because all cases load into the same scene: objects left by one
    // would otherwise be blamed on a later one.
    EXPECT_EQ(engine.activeScene().objectCount(), 0u) << c.object;
  }
  // One load names every bad override of an instance, not just the first.
  Write("s.json", R"({"type": "Scene", "objects": [{"template": "dialog.json",
      "set": {"Panel/Nope/Holder": {}, "Row/Holder": {}, "Panel/Title/Holder": {"impactSizeScale": "big"}},
      "add": {"Nowhere": {"children": []}}}]})");
  std::vector<std::string> where;
  try {
    LoadSceneFile("s.json", engine.activeScene());
  } catch (const AssetError& e) {
    // Keeps the pointers alone; the wording of the messages was checked in the cases above.
    for (const AssetProblem& p : e.problems()) where.push_back(p.where);
  }
  // Sorted so that the test asks for the complete set of problems without fixing the order in
  // which "set" and "add" are processed.
  std::sort(where.begin(), where.end());
  // Four faults from one load: three in "set" and one in "add". The bad value is reported one
  // level deeper than the bad paths, since its path resolved and the field itself was at fault.
  EXPECT_EQ(where, (std::vector<std::string>{"/objects/0/add/Nowhere", "/objects/0/set/Panel~1Nope~1Holder",
                                             "/objects/0/set/Panel~1Title~1Holder/impactSizeScale",
                                             "/objects/0/set/Row~1Holder"}));
  EXPECT_EQ(engine.activeScene().objectCount(), 0u);
}

}  // namespace
