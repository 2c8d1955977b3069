// The layer numbers code uses are the layers the authored table names.
#include <gtest/gtest.h>

#include "engine/assets/AssetDatabase.h"
#include "engine/physics/Physics.h"
#include "game/common/GameLayers.h"

using namespace rb;

TEST(GameLayers, ConstantsMatchTheLayerTable) {
  auto table = AssetDatabase::Load<PhysicsLayers>("physics/layers.json");
  for (const auto& [layer, name] : layers::kNamed) {
    ASSERT_LT(static_cast<std::size_t>(layer), table->names.size()) << name;
    EXPECT_EQ(table->names[static_cast<std::size_t>(layer)], name) << "layer " << layer;
  }
}
