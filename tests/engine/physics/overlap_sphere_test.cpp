// Sphere overlaps take shapes lying wholly inside the sphere without the exact test; what they
// find must not change: whole, partial and outside shapes, compounds, layers and triggers.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

using namespace rb;

namespace {

MeshCollider* Mesh(const glm::vec3& at, float half, int layer = 0) {
  GameObject* g = CreateObject("mesh");
  g->layer = layer;
  g->transform().SetPosition(at);
  auto* m = g->AddComponent<MeshCollider>();
  std::vector<glm::vec3> p;
  std::vector<std::uint32_t> idx;
  // A grid of quads: many triangles, as a voxel model's mesh has.
  const int n = 20;
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) p.push_back({-half + 2 * half * i / n, 0.f, -half + 2 * half * j / n});
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      std::uint32_t a = i * (n + 1) + j, b = a + 1, c = a + n + 1, d = c + 1;
      idx.insert(idx.end(), {a, b, c, b, d, c});
    }
  m->SetMesh(std::move(p), std::move(idx));
  return m;
}

bool Has(const std::vector<Collider*>& v, const Collider* c) { return std::find(v.begin(), v.end(), c) != v.end(); }

std::vector<Collider*> Overlap(const glm::vec3& c, float r, int mask = kAllLayers,
                               QueryTriggers q = QueryTriggers::UseGlobal) {
  std::vector<Collider*> buf(64, nullptr);
  int n = Physics::OverlapSphere(c, r, buf.data(), int(buf.size()), mask, q);
  buf.resize(std::size_t(n));
  return buf;
}

TEST(OverlapSphere, WholePartialAndOutsideShapesCompoundsLayersAndTriggers) {
  Engine engine;
  engine.AddModule<PhysicsWorld>();
  MeshCollider* inside = Mesh({0, 0, 0}, 1.f);
  MeshCollider* partial = Mesh({5, 0, 0}, 2.f);   // reaches to x = 3
  MeshCollider* outside = Mesh({20, 0, 0}, 1.f);
  MeshCollider* otherLayer = Mesh({0, 1, 0}, 1.f, 9);

  GameObject* body = CreateObject("body");
  body->transform().SetPosition({0, 0, 2});
  body->AddComponent<Rigidbody>()->SetKinematic(true);
  GameObject* near = CreateObject("near", &body->transform());
  auto* nearBox = near->AddComponent<BoxCollider>();
  GameObject* far = CreateObject("far", &body->transform());
  far->transform().SetLocalPosition({0, 0, 2.4f});  // partly inside a sphere of 4
  auto* farBox = far->AddComponent<BoxCollider>();
  GameObject* trig = CreateObject("trigger");
  auto* trigger = trig->AddComponent<SphereCollider>();
  trigger->SetTrigger(true);
  engine.RunFrames(1, 0.02f);

  auto all = Overlap({0, 0, 0}, 4.f);
  EXPECT_TRUE(Has(all, inside));
  EXPECT_TRUE(Has(all, partial));
  EXPECT_FALSE(Has(all, outside));
  EXPECT_TRUE(Has(all, otherLayer));
  EXPECT_TRUE(Has(all, nearBox));
  EXPECT_TRUE(Has(all, farBox));
  EXPECT_TRUE(Has(all, trigger));
  EXPECT_EQ(std::count(all.begin(), all.end(), inside), 1);

  auto layer0 = Overlap({0, 0, 0}, 4.f, 1 << 0, QueryTriggers::Ignore);
  EXPECT_FALSE(Has(layer0, otherLayer));
  EXPECT_FALSE(Has(layer0, trigger));
  EXPECT_TRUE(Has(layer0, inside));

  auto small = Overlap({5, 0, 0}, 0.5f);  // inside the big mesh's bounds, touching its plane
  EXPECT_TRUE(Has(small, partial));
  EXPECT_FALSE(Has(Overlap({5, 1.f, 0}, 0.5f), partial));  // above the plane, within its bounds
}

}  // namespace
