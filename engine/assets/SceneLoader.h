#pragma once
// Builds scene objects from authored JSON. An object is written as
//
//   {"name": "Sofa", "id": "sofa", "active": true, "layer": 9, "tag": "",
//    "position": [0, 0, 2], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//    "components": [{"type": "VoxelObject", "destructScale": 1.5}],
//    "children": [ ...objects... ]}
//
// or as an instance of a template: {"template": "templates/crate.json", "name": ..., "position":
// ..., "set": {"ComponentType": {"field": value}}}. A scene file is
// {"type": "Scene", "name": "...", "objects": [...]}; a template file is
// {"type": "Template", "object": {...}}. Object references in fields are "id" strings.
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/assets/Asset.h"
#include "engine/core/Object.h"

namespace rb {

class GameObject;
class Scene;
class Transform;

class Template : public Asset {
 public:
  void Reflect(Fields& f) override;
  std::string objectJson;  // the object description, kept as text
};

// Loads a scene file (path under assets/) into an empty scene; throws AssetError.
void LoadSceneFile(const std::string& relPath, Scene& scene);
// Builds one object tree from its JSON text under parent; `file` names errors.
GameObject* BuildObjectFromJson(const std::string& jsonText, const std::string& file, Transform* parent);

// Instantiates a template at a position and rotation (world space), under an optional parent.
GameObject* Instantiate(const Template& t, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent = nullptr);
GameObject* Instantiate(const std::string& templatePath, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent = nullptr);
// Copies a live object tree with every component's reflected fields.
GameObject* Instantiate(GameObject& original, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent = nullptr);
GameObject* Instantiate(GameObject& original, Transform* parent = nullptr);

// Writes an object tree as JSON (copies and debugging).
std::string SaveObjectJson(GameObject& obj);

}  // namespace rb
