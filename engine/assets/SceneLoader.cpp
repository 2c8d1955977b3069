#include "engine/assets/SceneLoader.h"

#include <functional>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/JsonParse.h"
#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace rb {

RB_ASSET(Template);

namespace {

const std::set<std::string> kObjectKeys = {"name", "id", "active", "layer", "tag", "position", "rotation",
                                           "scale", "components", "children", "template", "set"};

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

GameObject* BuildTemplateInstance(const Json& j, Transform* parent, LoadContext& ctx, const std::string& ptr,
                                  std::vector<GameObject*>& built) {
  Json dummy = j;
  Fields f(Fields::Mode::Load, dummy, &ctx, ptr);
  if (!j["template"].is_string()) detail::TypeFail(f, ptr + "/template", "a template path");
  std::string path = j["template"].get<std::string>();
  if (!AssetDatabase::Exists(path)) f.Fail(ptr + "/template", "missing file \"" + path + "\"");
  auto t = AssetDatabase::Load<Template>(path);
  Json tj = ParseJson(t->objectJson, path);
  // The template's own references resolve inside the template.
  LoadContext inner;
  inner.file = path;
  inner.problems = ctx.problems;
  GameObject* g = BuildTree(tj, parent, inner, "/object", built);
  for (auto& fix : inner.fixups) inner.Collect(fix);
  for (auto& [k, v] : j.items()) {
    if (!kObjectKeys.count(k)) f.Report(ptr + "/" + k, "unknown field");
    if (k == "children" || k == "components") f.Report(ptr + "/" + k, "not allowed on a template instance; use \"set\"");
  }
  // Checked like the fields of a plain object: a wrong type or layer names the place.
  if (auto it = j.find("name"); it != j.end())
    ctx.Collect([&] { Serializer<std::string>::Load(f, *it, g->name, ptr + "/name"); });
  if (auto it = j.find("layer"); it != j.end()) {
    ctx.Collect([&] { Serializer<int>::Load(f, *it, g->layer, ptr + "/layer"); });
    if (g->layer < 0 || g->layer > 31) {
      f.Report(ptr + "/layer", "layer must be 0 to 31");
      g->layer = 0;
    }
  }
  if (auto it = j.find("active"); it != j.end()) {
    ctx.Collect([&] {
      bool a = true;
      Serializer<bool>::Load(f, *it, a, ptr + "/active");
      g->SetActive(a);
    });
  }
  if (auto it = j.find("id"); it != j.end()) {
    ctx.Collect([&] {
      std::string id;
      Serializer<std::string>::Load(f, *it, id, ptr + "/id");
      if (ctx.ids.count(id)) f.Fail(ptr + "/id", "duplicate id \"" + id + "\"");
      ctx.ids[id] = g;
    });
  }
  ctx.Collect([&] { ApplyTransform(f, j, *g, ptr); });
  if (auto it = j.find("set"); it != j.end()) {
    if (!it->is_object()) detail::TypeFail(f, ptr + "/set", "an object");
    for (auto& [type, fields] : it->items()) {
      Component* target = nullptr;
      for (auto& c : g->components())
        if (type == c->TypeName()) target = c.get();
      if (!target) {
        f.Report(ptr + "/set/" + type, "the template has no component of this type");
        continue;
      }
      Json cj = fields;
      ctx.Collect([&] { LoadComponentFields(*target, cj, ctx, ptr + "/set/" + type, *g); });
    }
  }
  return g;
}

GameObject* BuildTree(const Json& j, Transform* parent, LoadContext& ctx, const std::string& ptr,
                      std::vector<GameObject*>& built) {
  Json copy = j;
  Fields f(Fields::Mode::Load, copy, &ctx, ptr);
  if (!j.is_object()) detail::TypeFail(f, ptr, "an object description");
  if (j.contains("template")) return BuildTemplateInstance(j, parent, ctx, ptr, built);
  for (auto& [k, v] : j.items())
    if (!kObjectKeys.count(k)) f.Report(ptr + "/" + k, "unknown field");

  std::string name = "GameObject";
  if (auto it = j.find("name"); it != j.end())
    ctx.Collect([&] { Serializer<std::string>::Load(f, *it, name, ptr + "/name"); });
  GameObject* g = Engine::Get().NewObject(name, parent);
  g->building = true;
  built.push_back(g);
  if (auto it = j.find("id"); it != j.end()) {
    ctx.Collect([&] {
      std::string id;
      Serializer<std::string>::Load(f, *it, id, ptr + "/id");
      if (ctx.ids.count(id)) f.Fail(ptr + "/id", "duplicate id \"" + id + "\"");
      ctx.ids[id] = g;
    });
  }
  if (auto it = j.find("active"); it != j.end()) {
    ctx.Collect([&] {
      bool a = true;
      Serializer<bool>::Load(f, *it, a, ptr + "/active");
      g->SetActive(a);
    });
  }
  if (auto it = j.find("layer"); it != j.end()) {
    ctx.Collect([&] { Serializer<int>::Load(f, *it, g->layer, ptr + "/layer"); });
    if (g->layer < 0 || g->layer > 31) {
      f.Report(ptr + "/layer", "layer must be 0 to 31");
      g->layer = 0;
    }
  }
  if (auto it = j.find("tag"); it != j.end())
    ctx.Collect([&] { Serializer<std::string>::Load(f, *it, g->tag, ptr + "/tag"); });
  ctx.Collect([&] { ApplyTransform(f, j, *g, ptr); });
  if (auto it = j.find("components"); it != j.end()) {
    if (!it->is_array()) detail::TypeFail(f, ptr + "/components", "an array");
    for (std::size_t i = 0; i < it->size(); ++i) {
      std::string cp = ptr + "/components/" + std::to_string(i);
      ctx.Collect([&] {
        Json cj = (*it)[i];
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
          f.Fail(cp + "/type", "expected the component's type name");
        std::string type = cj["type"].get<std::string>();
        auto c = TypeRegistry::MakeComponent(type);
        if (!c) f.Fail(cp + "/type", "unknown component type \"" + type + "\"");
        Component* raw = g->AddComponent(std::move(c));
        LoadComponentFields(*raw, cj, ctx, cp, *g);
      });
    }
  }
  if (auto it = j.find("children"); it != j.end()) {
    if (!it->is_array()) detail::TypeFail(f, ptr + "/children", "an array");
    for (std::size_t i = 0; i < it->size(); ++i)
      ctx.Collect([&] { BuildTree((*it)[i], &g->transform(), ctx, ptr + "/children/" + std::to_string(i), built); });
  }
  return g;
}

// Runs the deferred lifecycle of freshly built objects (Awake, OnEnable) in hierarchy order.
void FinishBuild(std::vector<GameObject*>& built, GameObject* root) {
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
  } else {
    f.node()["object"] = ParseJson(objectJson, assetPath);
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
Json SaveTree(GameObject& g) {
  Json j = Json::object();
  j["name"] = g.name;
  j["id"] = g.name;
  j["active"] = g.activeSelf();
  j["layer"] = g.layer;
  if (!g.tag.empty()) j["tag"] = g.tag;
  auto& t = g.transform();
  j["position"] = {t.localPosition().x, t.localPosition().y, t.localPosition().z};
  j["rotation"] = {t.localRotation().x, t.localRotation().y, t.localRotation().z, t.localRotation().w};
  j["scale"] = {t.localScale().x, t.localScale().y, t.localScale().z};
  Json comps = Json::array();
  for (auto& c : g.components()) {
    if (c->IsDestroying()) continue;
    Json cj = Json::object();
    Fields f(Fields::Mode::Save, cj, nullptr, "");
    c->Reflect(f);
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

GameObject* Instantiate(GameObject& original, const glm::vec3& position, const glm::quat& rotation, Transform* parent) {
  Json j = SaveTree(original);
  std::set<std::string> ids;
  CollectIds(j, ids);
  LoadContext ctx;
  ctx.file = "(copy of " + original.name + ")";
  // Outside references resolve against the live scene by name.
  Engine::Get().ForEachObject([&](GameObject& g) {
    if (!ctx.fallback.count(g.name)) ctx.fallback[g.name] = &g;
  });
  std::vector<GameObject*> built;
  GameObject* root = BuildTree(j, parent, ctx, "", built);
  for (auto& fix : ctx.fixups) fix();
  root->name = original.name + "(Clone)";
  root->transform().SetPositionAndRotation(position, rotation);
  FinishBuild(built, root);
  return root;
}

GameObject* Instantiate(GameObject& original, Transform* parent) {
  return Instantiate(original, original.transform().position(), original.transform().rotation(), parent);
}

}  // namespace rb
