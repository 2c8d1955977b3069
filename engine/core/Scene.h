#pragma once
// Scenes and the scene manager. Scenes are JSON files in a build list (index 0 is the menu);
// LoadScene takes effect at the end of the frame. Objects marked DontDestroyOnLoad survive.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"

namespace rb {

class GameObject;

class Scene {
 public:
  std::string name;
  std::string path;
  int buildIndex = -1;

  const std::vector<GameObject*>& rootObjects() const { return roots_; }
  std::size_t objectCount() const { return objects_.size(); }
  GameObject* Find(const std::string& name) const;
  template <class F>
  void ForEach(F&& f) const {
    for (std::size_t i = 0; i < objects_.size(); ++i) f(*objects_[i]);
  }

 private:
  friend class Engine;
  friend class GameObject;
  friend class Transform;
  void Adopt(std::unique_ptr<GameObject> obj);
  std::unique_ptr<GameObject> Release(GameObject* obj);
  void AddRoot(GameObject* obj);
  void RemoveRoot(GameObject* obj);

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<GameObject*> roots_;
};

class SceneManager {
 public:
  // Reads assets/scenes/build.json: {"scenes": [paths...], "named": {name: path}}.
  void LoadBuildList(const std::string& file);
  void SetBuildList(std::vector<std::string> scenes, std::map<std::string, std::string> named = {});
  int sceneCountInBuildSettings() const { return static_cast<int>(scenes_.size()); }
  const std::vector<std::string>& buildList() const { return scenes_; }
  std::string PathOf(int index) const;
  // Accepts a build index ("1"), a build-list name ("demo") or a path under assets/.
  std::string Resolve(const std::string& nameOrIndex, int* buildIndex) const;

  // Requests a load at the end of this frame.
  void LoadScene(int buildIndex);
  void LoadScene(const std::string& nameOrPath);
  bool HasPendingLoad() const { return pending_; }

  // Raised after a scene has loaded and its objects have awoken (argument: the scene).
  Event<Scene&> sceneLoaded;
  // Code may build scenes too (tests, tools): a builder registered under a name wins over files.
  void RegisterBuilder(const std::string& name, std::function<void(Scene&)> builder);

 private:
  friend class Engine;
  void DoPendingLoad(class Engine& engine);

  std::vector<std::string> scenes_;
  std::map<std::string, std::string> named_;
  std::map<std::string, std::function<void(Scene&)>> builders_;
  bool pending_ = false;
  std::string pendingTarget_;
  int pendingIndex_ = -1;
};

}  // namespace rb
