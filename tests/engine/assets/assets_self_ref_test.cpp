// "self" in an object reference names the object whose component is loading, also when that
// object has children built after it.
#include <gtest/gtest.h>

#include "engine/assets/Reflect.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace rb {
struct SelfRefHolder : Component {
  Ref<GameObject> target;
  void Reflect(Fields& f) override { f("target", target); }
};
RB_COMPONENT(SelfRefHolder);
}  // namespace rb

using namespace rb;

TEST(AssetsSelfRef, SelfMeansTheOwnerNotTheLastBuiltObject) {
  Engine engine;
  Template t;
  t.assetPath = "self_ref";
  t.objectJson = R"({"name": "root", "components": [{"type": "SelfRefHolder", "target": "self"}],
    "children": [{"name": "child", "components": [{"type": "SelfRefHolder", "target": "self"}],
                  "children": [{"name": "grandchild"}]}]})";
  GameObject* root = Instantiate(t, {0, 0, 0}, glm::quat(1, 0, 0, 0));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetComponent<SelfRefHolder>()->target.Get(), root);
  GameObject* child = &root->transform().GetChild(0)->gameObject();
  EXPECT_EQ(child->GetComponent<SelfRefHolder>()->target.Get(), child);
}
