/*
 * Keeps a scene's objects and root list, and carries scene changes from request to loaded scene.
 * LoadScene only records a target, a later request replacing an earlier one; DoPendingLoad then
 * hands an empty scene to the engine, fills it from a builder or a file, and raises sceneLoaded.
 * Ownership sits in objects_, while roots_ holds plain pointers, so an object must leave roots_
 * before it is freed.
 */
#include "engine/core/Scene.h"

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace rb {

GameObject* Scene::Find(const std::string& n) const {
  for (auto& o : objects_)
    if (o->name == n && !o->IsDestroying()) return o.get();
  return nullptr;
}

void Scene::Adopt(std::unique_ptr<GameObject> obj) {
  obj->scene_ = this;
  objects_.push_back(std::move(obj));
}
std::unique_ptr<GameObject> Scene::Release(GameObject* obj) {
  // Dropped from the roots first, so no raw pointer stays behind once the caller owns the object.
  // Null comes back when this scene does not hold it.
  RemoveRoot(obj);
  for (auto it = objects_.begin(); it != objects_.end(); ++it) {
    if (it->get() == obj) {
      auto p = std::move(*it);
      objects_.erase(it);
      p->scene_ = nullptr;
      return p;
    }
  }
  return nullptr;
}
void Scene::AddRoot(GameObject* obj) {
  if (std::find(roots_.begin(), roots_.end(), obj) == roots_.end()) roots_.push_back(obj);
}
void Scene::RemoveRoot(GameObject* obj) { roots_.erase(std::remove(roots_.begin(), roots_.end(), obj), roots_.end()); }

void SceneManager::LoadBuildList(const std::string& file) {
  std::ifstream in(file);
  if (!in) throw AssetError(file, "", "cannot open the scene build list");
  nlohmann::json j;
  try {
    in >> j;
  } catch (const std::exception& e) {
    throw AssetError(file, "", std::string("invalid JSON: ") + e.what());
  }
  // The old lists are cleared only after the JSON has parsed, so an unreadable file leaves them as
  // they were.
  scenes_.clear();
  named_.clear();
  if (!j.contains("scenes") || !j["scenes"].is_array()) throw AssetError(file, "/scenes", "expected an array");
  for (std::size_t i = 0; i < j["scenes"].size(); ++i) {
    if (!j["scenes"][i].is_string()) throw AssetError(file, "/scenes/" + std::to_string(i), "expected a string");
    scenes_.push_back(j["scenes"][i].get<std::string>());
  }
  if (j.contains("named")) {
    for (auto& [k, v] : j["named"].items()) {
      if (!v.is_string()) throw AssetError(file, "/named/" + k, "expected a string");
      named_[k] = v.get<std::string>();
    }
  }
}

void SceneManager::SetBuildList(std::vector<std::string> scenes, std::map<std::string, std::string> named) {
  scenes_ = std::move(scenes);
  named_ = std::move(named);
}

std::string SceneManager::PathOf(int index) const {
  if (index < 0 || index >= static_cast<int>(scenes_.size())) return {};
  return scenes_[static_cast<std::size_t>(index)];
}

// Tries builder names first, then all-digit strings as indices, then named entries, and otherwise
// takes the text as a path. With scenes ["a.json", "b.json"], "1" gives "b.json" and index 1; a
// path outside the list keeps index -1.
std::string SceneManager::Resolve(const std::string& s, int* buildIndex) const {
  *buildIndex = -1;
  if (builders_.count(s)) return s;
  if (!s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    int i = std::stoi(s);
    *buildIndex = i;
    return PathOf(i);
  }
  std::string path = s;
  if (auto it = named_.find(s); it != named_.end()) path = it->second;
  for (std::size_t i = 0; i < scenes_.size(); ++i)
    if (scenes_[i] == path) *buildIndex = static_cast<int>(i);
  return path;
}

void SceneManager::LoadScene(int buildIndex) {
  pending_ = true;
  pendingIndex_ = buildIndex;
  pendingTarget_ = PathOf(buildIndex);
  if (pendingTarget_.empty()) {
    Log::Error("LoadScene: no scene with build index ", buildIndex);
    // This also drops an earlier request that was still waiting.
    pending_ = false;
  }
}
void SceneManager::LoadScene(const std::string& nameOrPath) {
  pending_ = true;
  pendingTarget_ = Resolve(nameOrPath, &pendingIndex_);
}

void SceneManager::RegisterBuilder(const std::string& name, std::function<void(Scene&)> builder) {
  builders_[name] = std::move(builder);
}

void SceneManager::DoPendingLoad(Engine& engine) {
  if (!pending_) return;
  // Cleared before loading, so a LoadScene call made by a builder or a sceneLoaded handler stays
  // pending for the next call.
  pending_ = false;
  auto scene = std::make_unique<Scene>();
  scene->path = pendingTarget_;
  scene->buildIndex = pendingIndex_;
  scene->name = pendingTarget_;
  Scene* raw = scene.get();
  engine.ReplaceActiveScene(std::move(scene));
  // The engine already holds the new scene here, so after a failure whatever was built so far
  // remains; sceneLoaded is raised either way.
  try {
    if (auto it = builders_.find(pendingTarget_); it != builders_.end())
      it->second(*raw);
    else
      LoadSceneFile(pendingTarget_, *raw);
  } catch (const std::exception& e) {
    Log::Error("scene load failed: ", e.what());
  }
  sceneLoaded.Raise(*raw);
}

}  // namespace rb
