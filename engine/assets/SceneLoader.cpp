#include "engine/assets/SceneLoader.h"

#include <algorithm>
#include <functional>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/JsonParse.h"
#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"

namespace rb {

RB_ASSET(Template);

namespace {

const std::set<std::string> kObjectKeys = {"name", "id", "active", "layer", "tag", "position", "rotation",
                                           "scale", "components", "children", "template", "set", "add"};
// What a "set" entry ending in "GameObject" may change on a descendant of a template instance.
const std::set<std::string> kSettableObjectKeys = {"name", "id", "active", "layer", "tag", "position", "rotation",
                                                   "scale"};

// A key used as one step of a JSON pointer ("Panel/Title/Text" becomes "Panel~1Title~1Text").
std::string PointerStep(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

// The templates being expanded, outermost first: a template that reaches itself again is an
// authoring error, not an endless recursion.
std::vector<std::string>& TemplateChain() {
  static std::vector<std::string> chain;
  return chain;
}

struct TemplateChainEntry {
  explicit TemplateChainEntry(const std::string& path) { TemplateChain().push_back(path); }
  ~TemplateChainEntry() { TemplateChain().pop_back(); }
  TemplateChainEntry(const TemplateChainEntry&) = delete;
  TemplateChainEntry& operator=(const TemplateChainEntry&) = delete;
};

// A key that is absent leaves that part of the transform alone, so a template instance without
// "scale" keeps the scale the template gave it.
void ApplyTransform(Fields& f, const Json& j, GameObject& g, const std::string& ptr) {
  if (auto it = j.find("position"); it != j.end()) {
    glm::vec3 p;
    Serializer<glm::vec3>::Load(f, *it, p, ptr + "/position");
    g.transform().SetLocalPosition(p);
  }
  if (auto it = j.find("rotation"); it != j.end()) {
    glm::quat q;
    Serializer<glm::quat>::Load(f, *it, q, ptr + "/rotation");
    g.transform().SetLocalRotation(q);
  }
  if (auto it = j.find("scale"); it != j.end()) {
    glm::vec3 s;
    Serializer<glm::vec3>::Load(f, *it, s, ptr + "/scale");
    g.transform().SetLocalScale(s);
  }
}

// A layer is written by name ("Destruct", from the physics layer table) or by number (0 to 31).
// A bad one is reported and leaves the object on layer 0.
void LoadLayer(Fields& f, const Json& v, int& layer, const std::string& ptr) {
  if (v.is_string()) {
    const std::string name = v.get<std::string>();
    int l = LayerMask::NameToLayer(name);
    if (l < 0) {
      f.Report(ptr, "unknown layer \"" + name + "\"");
      layer = 0;
      return;
    }
    layer = l;
    return;
  }
  if (!v.is_number()) detail::TypeFail(f, ptr, "a layer name or number");
  int l = 0;
  Serializer<int>::Load(f, v, l, ptr);
  if (l < 0 || l > 31) {
    f.Report(ptr, "layer must be 0 to 31");
    l = 0;
  }
  layer = l;
}

// The properties every object description shares, each checked on its own.
void ApplyObjectProperties(Fields& f, const Json& j, GameObject& g, LoadContext& ctx, const std::string& ptr) {
  if (auto it = j.find("name"); it != j.end())
    ctx.Collect([&] { Serializer<std::string>::Load(f, *it, g.name, ptr + "/name"); });
  if (auto it = j.find("id"); it != j.end()) {
    ctx.Collect([&] {
      std::string id;
      Serializer<std::string>::Load(f, *it, id, ptr + "/id");
      if (ctx.ids.count(id)) f.Fail(ptr + "/id", "duplicate id \"" + id + "\"");
      ctx.ids[id] = &g;
    });
  }
  if (auto it = j.find("active"); it != j.end()) {
    ctx.Collect([&] {
      bool a = true;
      Serializer<bool>::Load(f, *it, a, ptr + "/active");
      g.SetActive(a);
    });
  }
  if (auto it = j.find("layer"); it != j.end()) ctx.Collect([&] { LoadLayer(f, *it, g.layer, ptr + "/layer"); });
  if (auto it = j.find("tag"); it != j.end())
    ctx.Collect([&] { Serializer<std::string>::Load(f, *it, g.tag, ptr + "/tag"); });
  ctx.Collect([&] { ApplyTransform(f, j, g, ptr); });
}

void LoadComponentFields(Component& c, Json& cj, LoadContext& ctx, const std::string& ptr, GameObject& owner) {
  c.SetAuthoredAt(ctx.file, ptr);
  Fields f(Fields::Mode::Load, cj, &ctx, ptr);
  ctx.self = &owner;
  if (auto it = cj.find("enabled"); it != cj.end()) {
    bool e = true;
    Serializer<bool>::Load(f, *it, e, ptr + "/enabled");
    c.SetEnabled(e);
  }
  c.Reflect(f);
  f.CheckUnknown({"type", "enabled"});
}

// Builds one object (and its subtree) with lifecycle deferred; records built objects.
GameObject* BuildTree(const Json& j, Transform* parent, LoadContext& ctx, const std::string& ptr,
                      std::vector<GameObject*>& built);

// Adds the components of a "components" array to an object, each checked on its own.
void AddComponents(Fields& f, const Json& list, GameObject& g, LoadContext& ctx, const std::string& ptr) {
  if (!list.is_array()) detail::TypeFail(f, ptr, "an array");
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::string cp = ptr + "/" + std::to_string(i);
    ctx.Collect([&] {
      Json cj = list[i];
      if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
        f.Fail(cp + "/type", "expected the component's type name");
      std::string type = cj["type"].get<std::string>();
      auto c = TypeRegistry::MakeComponent(type);
      if (!c) f.Fail(cp + "/type", "unknown component type \"" + type + "\"");
      Component* raw = g.AddComponent(std::move(c));
      LoadComponentFields(*raw, cj, ctx, cp, g);
    });
  }
}

void AddChildren(Fields& f, const Json& list, GameObject& g, LoadContext& ctx, const std::string& ptr,
                 std::vector<GameObject*>& built) {
  if (!list.is_array()) detail::TypeFail(f, ptr, "an array");
  for (std::size_t i = 0; i < list.size(); ++i)
    ctx.Collect([&] { BuildTree(list[i], &g.transform(), ctx, ptr + "/" + std::to_string(i), built); });
}

// One step of a path: a name, or "Name[k]" for the k-th (from 0) of several with that name.
struct PathStep {
  std::string name;
  int index = -1;
};

PathStep ParseStep(const Fields& f, const std::string& step, const std::string& ptr) {
  PathStep s{step, -1};
  if (!step.empty() && step.back() == ']') {
    auto open = step.rfind('[');
    if (open == std::string::npos || open + 2 > step.size() - 1)
      f.Fail(ptr, "bad step \"" + step + "\": expected Name or Name[index]");
    s.name = step.substr(0, open);
    int k = 0;
    for (std::size_t i = open + 1; i + 1 < step.size(); ++i) {
      if (step[i] < '0' || step[i] > '9') f.Fail(ptr, "bad step \"" + step + "\": expected Name or Name[index]");
      k = k * 10 + (step[i] - '0');
    }
    s.index = k;
  }
  if (s.name.empty()) f.Fail(ptr, "empty step in \"" + step + "\"");
  return s;
}

// Picks the one match of a step among candidates; several without an index is an error, so that
// an override never lands on a look-alike by accident. `kind` is "child named" or "component of type".
template <class T>
T* PickStep(const Fields& f, const std::vector<T*>& matches, const PathStep& s, const std::string& kind,
            const std::string& where, const std::string& ptr) {
  const std::string n = std::to_string(matches.size());
  const std::string many = kind == "child named" ? " children named \"" : " components of type \"";
  if (s.index >= 0) {
    if (static_cast<std::size_t>(s.index) >= matches.size())
      f.Fail(ptr, where + " has " + n + many + s.name + "\", so no [" + std::to_string(s.index) + "]");
    return matches[static_cast<std::size_t>(s.index)];
  }
  if (matches.empty()) f.Fail(ptr, where + " has no " + kind + " \"" + s.name + "\"");
  if (matches.size() > 1)
    f.Fail(ptr, where + " has " + n + many + s.name + "\"; write " + s.name + "[0] to " + s.name + "[" +
                    std::to_string(matches.size() - 1) + "]");
  return matches.front();
}

// The descendant of root at a path of child names ("" is root itself).
GameObject& ResolveObjectPath(const Fields& f, GameObject& root, const std::string& path, const std::string& ptr) {
  GameObject* cur = &root;
  std::string walked = "the template's root";
  std::size_t pos = 0;
  while (pos < path.size()) {
    std::size_t slash = path.find('/', pos);
    std::string step = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    pos = slash == std::string::npos ? path.size() : slash + 1;
    PathStep s = ParseStep(f, step, ptr);
    std::vector<GameObject*> matches;
    for (Transform* c : cur->transform().children())
      if (c->gameObject().name == s.name) matches.push_back(&c->gameObject());
    cur = PickStep(f, matches, s, "child named", walked, ptr);
    walked.assign(1, '"');
    walked.append(path, 0, slash == std::string::npos ? path.size() : slash);
    walked.push_back('"');
  }
  return *cur;
}

// "add": {"components": [...], "children": [...]} adds to the instance's root; any other key is
// the path of a descendant whose value adds to that object. A path that leads nowhere is
// reported and its additions skipped.
void ApplyAdd(Fields& f, const Json& add, GameObject& root, LoadContext& ctx, const std::string& ptr,
              std::vector<GameObject*>& built) {
  if (!add.is_object()) detail::TypeFail(f, ptr, "an object");
  auto addTo = [&](const Json& what, GameObject& target, const std::string& wptr) {
    if (!what.is_object()) detail::TypeFail(f, wptr, "an object with \"components\" and/or \"children\"");
    for (auto& [k, v] : what.items())
      if (k != "components" && k != "children") f.Report(wptr + "/" + PointerStep(k), "unknown field");
    if (auto it = what.find("components"); it != what.end())
      ctx.Collect([&] { AddComponents(f, *it, target, ctx, wptr + "/components"); });
    if (auto it = what.find("children"); it != what.end())
      ctx.Collect([&] { AddChildren(f, *it, target, ctx, wptr + "/children", built); });
  };
  // Every target is found before anything is added, so an added child never shadows a path.
  std::vector<std::pair<GameObject*, std::string>> targets;
  // Named copies, not structured bindings: lambdas may not capture those before clang 16.
  for (auto& item : add.items()) {
    const std::string& k = item.key();
    if (k != "components" && k != "children")
      ctx.Collect([&] { targets.emplace_back(&ResolveObjectPath(f, root, k, ptr + "/" + PointerStep(k)), k); });
  }
  if (add.contains("components")) ctx.Collect([&] { AddComponents(f, add["components"], root, ctx, ptr + "/components"); });
  if (add.contains("children"))
    ctx.Collect([&] { AddChildren(f, add["children"], root, ctx, ptr + "/children", built); });
  for (auto& t : targets) {
    GameObject* target = t.first;
    const std::string& key = t.second;
    ctx.Collect([&] { addTo(add[key], *target, ptr + "/" + PointerStep(key)); });
  }
}

// "set": {"Type": {...}} changes fields of a component of the instance's root;
// "Child/Grandchild/Type": {...} of a descendant's component; a last step "GameObject" changes
// the descendant's own properties (name, id, active, layer, tag, position, rotation, scale).
// "Type[1]" picks the second component of that type.
void ApplySet(Fields& f, const Json& set, GameObject& root, LoadContext& ctx, const std::string& ptr) {
  if (!set.is_object()) detail::TypeFail(f, ptr, "an object");
  struct Target {
    GameObject* object;
    Component* component;  // null: the object's own properties
    std::string key;
  };
  // Paths resolve against the names the template gave, before any entry renames something.
  std::vector<Target> targets;
  for (auto& item : set.items()) {
    const std::string& key = item.key();
    const Json& fields = item.value();
    ctx.Collect([&] {
      const std::string kptr = ptr + "/" + PointerStep(key);
      auto slash = key.rfind('/');
      std::string path = slash == std::string::npos ? std::string() : key.substr(0, slash);
      std::string last = slash == std::string::npos ? key : key.substr(slash + 1);
      GameObject& g = ResolveObjectPath(f, root, path, kptr);
      if (!fields.is_object()) detail::TypeFail(f, kptr, "an object of fields");
      if (last == "GameObject") {
        targets.push_back({&g, nullptr, key});
        return;
      }
      PathStep s = ParseStep(f, last, kptr);
      std::vector<Component*> matches;
      for (auto& c : g.components())
        if (s.name == c->TypeName()) matches.push_back(c.get());
      std::string where = path.empty() ? std::string("the template's root") : "\"" + path + "\"";
      targets.push_back({&g, PickStep(f, matches, s, "component of type", where, kptr), key});
    });
  }
  for (const Target& t : targets) {
    const std::string kptr = ptr + "/" + PointerStep(t.key);
    Json fields = set[t.key];
    if (!t.component) {
      for (auto& [k, v] : fields.items())
        if (!kSettableObjectKeys.count(k)) f.Report(kptr + "/" + PointerStep(k), "unknown field");
      ApplyObjectProperties(f, fields, *t.object, ctx, kptr);
      continue;
    }
    ctx.Collect([&] { LoadComponentFields(*t.component, fields, ctx, kptr, *t.object); });
  }
}

GameObject* BuildTemplateInstance(const Json& j, Transform* parent, LoadContext& ctx, const std::string& ptr,
                                  std::vector<GameObject*>& built) {
  Json dummy = j;
  Fields f(Fields::Mode::Load, dummy, &ctx, ptr);
  if (!j["template"].is_string()) detail::TypeFail(f, ptr + "/template", "a template path");
  std::string path = j["template"].get<std::string>();
  for (auto& [k, v] : j.items()) {
    if (!kObjectKeys.count(k)) f.Report(ptr + "/" + PointerStep(k), "unknown field");
    if (k == "children" || k == "components")
      f.Report(ptr + "/" + k, "not allowed on a template instance; use \"add\"");
  }
  if (!AssetDatabase::Exists(path)) f.Fail(ptr + "/template", "missing file \"" + path + "\"");
  auto& chain = TemplateChain();
  if (std::find(chain.begin(), chain.end(), path) != chain.end()) {
    std::string loop;
    for (const std::string& p : chain) loop += p + " -> ";
    f.Fail(ptr + "/template", "template includes itself: " + loop + path);
  }
  auto t = AssetDatabase::Load<Template>(path);
  Json tj = ParseJson(t->objectJson, path);
  GameObject* g = nullptr;
  {
    // The template's own references resolve inside the template.
    TemplateChainEntry entry(path);
    LoadContext inner;
    inner.file = path;
    inner.problems = ctx.problems;
    g = BuildTree(tj, parent, inner, "/object", built);
    for (auto& fix : inner.fixups) inner.Collect(fix);
  }
  // Checked like the fields of a plain object: a wrong type or layer names the place.
  ApplyObjectProperties(f, j, *g, ctx, ptr);
  if (auto it = j.find("add"); it != j.end()) ctx.Collect([&] { ApplyAdd(f, *it, *g, ctx, ptr + "/add", built); });
  if (auto it = j.find("set"); it != j.end()) ctx.Collect([&] { ApplySet(f, *it, *g, ctx, ptr + "/set"); });
  return g;
}

GameObject* BuildTree(const Json& j, Transform* parent, LoadContext& ctx, const std::string& ptr,
                      std::vector<GameObject*>& built) {
  Json copy = j;
  Fields f(Fields::Mode::Load, copy, &ctx, ptr);
  if (!j.is_object()) detail::TypeFail(f, ptr, "an object description");
  if (j.contains("template")) return BuildTemplateInstance(j, parent, ctx, ptr, built);
  for (auto& [k, v] : j.items()) {
    if (!kObjectKeys.count(k)) f.Report(ptr + "/" + PointerStep(k), "unknown field");
    if (k == "set" || k == "add") f.Report(ptr + "/" + k, "only a template instance takes \"" + k + "\"");
  }

  std::string name = "GameObject";
  if (auto it = j.find("name"); it != j.end())
    ctx.Collect([&] { Serializer<std::string>::Load(f, *it, name, ptr + "/name"); });
  GameObject* g = Engine::Get().NewObject(name, parent);
  g->building = true;
  built.push_back(g);
  ApplyObjectProperties(f, j, *g, ctx, ptr);
  if (auto it = j.find("components"); it != j.end())
    ctx.Collect([&] { AddComponents(f, *it, *g, ctx, ptr + "/components"); });
  if (auto it = j.find("children"); it != j.end())
    ctx.Collect([&] { AddChildren(f, *it, *g, ctx, ptr + "/children", built); });
  return g;
}

// Runs the deferred lifecycle of freshly built objects (Awake, OnEnable) in hierarchy order.
void FinishBuild(std::vector<GameObject*>& built, GameObject* root) {
  // The flags are cleared on the whole tree before the root is activated, so no object is still
  // marked as building when the first callback runs. An inactive root gets no activation here.
  for (GameObject* g : built) g->building = false;
  if (root->activeInHierarchy()) root->ApplyActivation(true);
}

GameObject* BuildAndFinish(const Json& j, const std::string& file, Transform* parent, const std::string& ptr,
                           LoadContext* sharedCtx = nullptr) {
  LoadContext local;
  LoadContext& ctx = sharedCtx ? *sharedCtx : local;
  std::vector<AssetProblem> problems;
  if (!sharedCtx) {
    ctx.file = file;
    ctx.problems = &problems;
  }
  std::vector<GameObject*> built;
  GameObject* root = nullptr;
  try {
    root = BuildTree(j, parent, ctx, ptr, built);
    for (auto& fix : ctx.fixups) ctx.Collect(fix);
    if (!sharedCtx) ctx.ThrowProblems();
  } catch (...) {
    // Do not leave half-built objects in the scene.
    if (!built.empty()) Engine::Get().DestroyNow(built.front());
    throw;
  }
  FinishBuild(built, root);
  return root;
}

}  // namespace

void Template::Reflect(Fields& f) {
  if (f.loading()) {
    auto it = f.node().find("object");
    if (it == f.node().end() || !it->is_object()) f.Fail("/object", "expected the template's object");
    objectJson = it->dump();
    f.MarkVisited("object");
    f("base", base);
  } else {
    f.node()["object"] = ParseJson(objectJson, assetPath);
    if (base) f.node()["base"] = true;
  }
}

void LoadSceneFile(const std::string& rel, Scene& scene) {
  std::string text = AssetDatabase::ReadText(rel);
  Json j = ParseJson(text, rel);
  if (!j.is_object()) throw AssetError(rel, "", "expected a scene object");
  for (auto& [k, v] : j.items())
    if (k != "type" && k != "name" && k != "objects") throw AssetError(rel, "/" + k, "unknown field");
  if (j.contains("name") && j["name"].is_string()) scene.name = j["name"].get<std::string>();
  if (!j.contains("objects") || !j["objects"].is_array()) throw AssetError(rel, "/objects", "expected an array");
  std::vector<AssetProblem> problems;
  LoadContext ctx;
  ctx.file = rel;
  ctx.problems = &problems;
  std::vector<GameObject*> built;
  std::vector<GameObject*> roots;
  try {
    for (std::size_t i = 0; i < j["objects"].size(); ++i)
      ctx.Collect([&] { roots.push_back(BuildTree(j["objects"][i], nullptr, ctx, "/objects/" + std::to_string(i), built)); });
    for (auto& fix : ctx.fixups) ctx.Collect(fix);
    ctx.ThrowProblems();  // every problem of the file, and nothing of it left in the scene
  } catch (...) {
    // Find the roots before freeing any: freeing a root frees its subtree, whose entries in
    // `built` must not be read afterwards.
    std::vector<GameObject*> builtRoots;
    for (GameObject* g : built)
      if (!g->transform().parent()) builtRoots.push_back(g);
    for (GameObject* g : builtRoots) Engine::Get().DestroyNow(g);
    throw;
  }
  for (GameObject* g : built) g->building = false;
  for (GameObject* r : roots)
    if (r->activeInHierarchy()) r->ApplyActivation(true);
}

GameObject* BuildObjectFromJson(const std::string& text, const std::string& file, Transform* parent) {
  Json j = ParseJson(text, file);
  return BuildAndFinish(j, file, parent, "");
}

GameObject* Instantiate(const Template& t, const glm::vec3& position, const glm::quat& rotation, Transform* parent) {
  Json j = ParseJson(t.objectJson, t.assetPath);
  // Place before the lifecycle runs, so Awake sees the final pose.
  std::vector<AssetProblem> problems;
  LoadContext ctx;
  ctx.file = t.assetPath;
  ctx.problems = &problems;
  std::vector<GameObject*> built;
  GameObject* root = nullptr;
  try {
    root = BuildTree(j, parent, ctx, "/object", built);
    for (auto& fix : ctx.fixups) ctx.Collect(fix);
    ctx.ThrowProblems();
  } catch (...) {
    if (!built.empty()) Engine::Get().DestroyNow(built.front());
    throw;
  }
  root->transform().SetPositionAndRotation(position, rotation);
  FinishBuild(built, root);
  return root;
}

GameObject* Instantiate(const std::string& templatePath, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent) {
  return Instantiate(*AssetDatabase::Load<Template>(templatePath), position, rotation, parent);
}

namespace {
// Writes the same shape that BuildTree reads, with local transforms, and recurses through the
// children.
Json SaveTree(GameObject& g) {
  Json j = Json::object();
  j["name"] = g.name;
  // The name doubles as the id. Names may repeat within a tree, so the copying Instantiate runs
  // CollectIds before it builds.
  j["id"] = g.name;
  j["active"] = g.activeSelf();
  j["layer"] = g.layer;
  if (!g.tag.empty()) j["tag"] = g.tag;
  auto& t = g.transform();
  j["position"] = {t.localPosition().x, t.localPosition().y, t.localPosition().z};
  // Order is x, y, z, w, while glm's quaternion constructor takes w first.
  j["rotation"] = {t.localRotation().x, t.localRotation().y, t.localRotation().z, t.localRotation().w};
  j["scale"] = {t.localScale().x, t.localScale().y, t.localScale().z};
  Json comps = Json::array();
  for (auto& c : g.components()) {
    if (c->IsDestroying()) continue;
    Json cj = Json::object();
    Fields f(Fields::Mode::Save, cj, nullptr, "");
    c->Reflect(f);
    // Written after Reflect, so the registered name wins over a reflected field that is also
    // called "type".
    cj["type"] = c->TypeName();
    if (!c->enabled()) cj["enabled"] = false;
    comps.push_back(cj);
  }
  j["components"] = comps;
  Json kids = Json::array();
  for (Transform* c : t.children()) kids.push_back(SaveTree(c->gameObject()));
  j["children"] = kids;
  return j;
}
// In a copy, a reference to an object outside the copied tree keeps pointing at that object.
void CollectIds(Json& j, std::set<std::string>& ids) {
  // Makes ids unique, as BuildTree rejects duplicates. Parents go before children: three objects
  // named "Crate" get "Crate", "Crate'" and "Crate''".
  if (j.contains("id")) {
    std::string id = j["id"].get<std::string>();
    while (ids.count(id)) id += "'";
    j["id"] = id;
    ids.insert(id);
  }
  if (j.contains("children"))
    for (auto& c : j["children"]) CollectIds(c, ids);
}
}  // namespace

std::string SaveObjectJson(GameObject& obj) { return SaveTree(obj).dump(2); }

// Goes through JSON, so the copy holds what Reflect writes and nothing else of a component's
// state.
GameObject* Instantiate(GameObject& original, const glm::vec3& position, const glm::quat& rotation, Transform* parent) {
  Json j = SaveTree(original);
  std::set<std::string> ids;
  CollectIds(j, ids);
  LoadContext ctx;
  ctx.file = "(copy of " + original.name + ")";
  // Outside references resolve against the live scene by name.
  Engine::Get().ForEachObject([&](GameObject& g) {
    // Filled before BuildTree creates the copy, so the copy's own objects are not in it. Where
    // live objects share a name, the first one visited is kept.
    if (!ctx.fallback.count(g.name)) ctx.fallback[g.name] = &g;
  });
  std::vector<GameObject*> built;
  GameObject* root = BuildTree(j, parent, ctx, "", built);
  for (auto& fix : ctx.fixups) fix();
  // Renaming after the fixups does no harm to references, as they were resolved by id.
  root->name = original.name + "(Clone)";
  root->transform().SetPositionAndRotation(position, rotation);
  FinishBuild(built, root);
  return root;
}

// Passes the original's world pose, so the copy appears in the same place even under a different
// parent.
GameObject* Instantiate(GameObject& original, Transform* parent) {
  return Instantiate(original, original.transform().position(), original.transform().rotation(), parent);
}

}  // namespace rb
