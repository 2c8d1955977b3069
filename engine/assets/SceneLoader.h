#pragma once
// Builds scene objects from authored JSON. An object is written as
//
//   {"name": "Sofa", "id": "sofa", "active": true, "layer": "Destruct", "tag": "",
//    "position": [0, 0, 2], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//    "components": [{"type": "VoxelObject", "destructScale": 1.5}],
//    "children": [ ...objects... ]}
//
// A layer is a name from the physics layer table (assets/physics/layers.json) or a number 0-31.
//
// An instance of a template takes the template's tree and changes it:
//
//   {"template": "templates/ui/button.json", "name": "Play", "position": [0, -200, 0],
//    "add": {"components": [{"type": "SceneButton", "buildIndex": 1}],
//            "Content": {"children": [ ...objects... ]}},
//    "set": {"Image": {"color": "#3fc25a"},
//            "Label/Text": {"text": "Play"},
//            "Label/GameObject": {"active": false}}}
//
// The instance's own keys (name, id, active, layer, tag, position, rotation, scale) apply to the
// root. "add" adds components and children to the root ("components", "children") or to the
// descendant at a path of child names (any other key). "set" changes fields: the key is a path of
// child names ending in a component type ("Type" alone is the root's); a last step "GameObject"
// changes the object's own keys instead. A step "Name[k]" picks the k-th (from 0) of several
// children or components of that name; several without an index is an error. Adds run before
// sets, so a set can reach what an add made; every path is resolved before anything changes.
// References inside the template resolve inside it; those in "add" and "set" resolve in the file
// that writes the instance (give a descendant an "id" through "GameObject" to refer to it there).
//
// A scene file is {"type": "Scene", "name": "...", "objects": [...]}; a template file is
// {"type": "Template", "object": {...}}, whose object may itself be an instance of another
// template (a variant). Object references in fields are "id" strings.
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
  // A base that other templates vary ("template" + "set"/"add"): it leaves out what each variant
  // supplies (a model, a target), so tools read it but build only its variants.
  bool base = false;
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
