#pragma once
// The damage contract of everything a weapon can hurt. Weapons look it up on the struck
// collider's object or its nearest ancestor that has one, and call it without knowing the kind.
#include <glm/glm.hpp>

namespace rb {

class GameObject;
struct Collision;

class IDestroyAble {
 public:
  virtual ~IDestroyAble() = default;
  virtual void OnGotExplosion(int baseStrength, float sqrRadius, const glm::vec3& from) = 0;
  virtual void OnGotShot(float strength, const glm::vec3& point, const glm::vec3& normal, int impactSize) = 0;
  virtual void OnVoxelCollision(const Collision& collision, float _collisionScale, int impactSize, float strengh) = 0;
  virtual void OnMelting(const glm::vec3& point, float radius, float sizeScaleImpact) = 0;
  virtual bool IsVoxelObject() const { return false; }
};

// The damage interface on this object or its nearest ancestor that has one (null if none).
IDestroyAble* FindDestroyAble(GameObject& obj);

}  // namespace rb
