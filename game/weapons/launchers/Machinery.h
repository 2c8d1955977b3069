#pragma once
// The machines: weapons whose damage comes from something they set in motion instead of a
// bullet. Two press plates that close sideways, a press head that comes down from the ceiling, a
// wrecking ball swung through the aim point, saw blades running along the floor and a wood log
// rolling away from the player. Each finds its aim point with the shot ray (up to 1000 units on
// the models and the room), looks for the room's walls, floor or ceiling from there, and does
// nothing when it finds none of what it needs.
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/Asset.h"
#include "engine/core/Object.h"
#include "game/weapons/Weapon.h"

namespace rb {

class GameObject;
class Template;

namespace machinery {
// The aim point: the shot ray against the models and the room, within 1000 units.
std::optional<glm::vec3> AimPoint(const Ray& ray);
// Where a ray from a point meets the room's floor, walls or ceiling, within 1000 units: its shell
// on the ground layer, or else the nearest of the room's own structure models.
std::optional<glm::vec3> RoomHit(const glm::vec3& from, const glm::vec3& direction);
// Frees a caught model from what holds it before a press moves it: its break point breaks, its
// joint and the joints of its siblings break at the next step, its support gives way, and so do
// the supports of the pieces held up against it.
void ReleaseAttachment(GameObject& target);
// The distinct damage owners of the models a box swept from `center` along `direction` meets,
// leaving out the room's shell.
std::vector<Ref<GameObject>> SweptOwners(const glm::vec3& center, const glm::vec3& halfExtents,
                                         const glm::vec3& direction, float distance);
// Copies a template at a point without rotation; null (logged) without one.
GameObject* Spawn(const AssetRef<Template>& t, const glm::vec3& at, const char* what);
// The blast of an explosion template at a point: spawned and blown at once.
void BlastAt(const AssetRef<Template>& explosion, const glm::vec3& at);
// Local scale of the first child of an object (the size of the box a press sweeps); one without
// children sweeps a unit box.
glm::vec3 FirstChildScale(GameObject& g);
}  // namespace machinery

// Two plates spawned on the walls left and right of the aim point close on it, drawing the
// models between them in; a blast goes off a tenth of a stroke before they meet, and they open
// again and vanish after a second stroke.
class HorizontalHydraulicPressLauncher : public Weapon {
 public:
  AssetRef<Template> leftPressModel, rightPressModel;
  float pressTime = 0.5f;
  AssetRef<Template> explosion;  // a Grenade template

  // Run time: the plates of the latest shot and where they were spawned.
  Ref<GameObject> leftPress, rightPress;
  glm::vec3 leftOrigin{0.f}, rightOrigin{0.f};

  void Reflect(Fields& f) override;
  void Shoot(const Ray& ray) override;
  void removeAttachment(GameObject& target) { machinery::ReleaseAttachment(target); }

 private:
  // Closes a plate to x and opens it back to its origin, then destroys it; acts on whatever
  // plate is stored when each stroke ends.
  void Stroke(bool left, float x);
};

// A press head from the ceiling above the aim point down to the floor under it, pressing the
// models in its way into the floor; a blast at the aim point when it lands.
class VerticalHydraulicPressLauncher : public Weapon {
 public:
  AssetRef<Template> verticalPress;
  AssetRef<Template> explosion;  // a Grenade template
  float pressTime = 0.6f;

  // Run time, kept from shot to shot: a ray that finds no ceiling (or floor) uses the last one.
  glm::vec3 topPoint{0.f}, bottomPoint{0.f};

  void Reflect(Fields& f) override;
  void Shoot(const Ray& ray) override;
  void removeAttachment(GameObject& target) { machinery::ReleaseAttachment(target); }
};

// Hangs a wrecking ball rig above the aim point; the rig swings the ball, the ball does the damage.
class WreckingBallLauncher : public Weapon {
 public:
  AssetRef<Template> WreckingBall;  // the rig: a parent whose child carries the WreckingBall
  float adjust = 85.f;              // height of the rig above the aim point
  float minHeight = 30.f;           // the rig never hangs lower than this

  void Reflect(Fields& f) override;
  void Shoot(const Ray& ray) override;

  // The rig's height over an aim point at height `aimY` under a ceiling at `ceilingY`: aimY +
  // adjust, at least minHeight, at most ceilingY + adjust.
  float RigHeight(float aimY, float ceilingY) const;
};

// Three saw blades on the floor under the aim point, 5 units apart, each entering from an end of
// the room (alternating, shared by every saw) and running along X.
class SawLauncher : public Weapon {
 public:
  float sawSpeed = 15.f;
  AssetRef<Template> sawBlade;  // a SawBlade template

  void Reflect(Fields& f) override;
  void Shoot(const Ray& ray) override;
};

// A wood log set on the floor under the player, rolling away in hops toward the aimed direction.
class WoodLogLauncher : public Weapon {
 public:
  float woodLogSpeed = 15.f;   // handed to the log, which keeps its own pace
  AssetRef<Template> woodLog;  // a WoodLog template
  // The log heads for this many units along the aim direction, measured from the room's centre
  // (the world origin).
  float targetDistance = 150.f;

  void Reflect(Fields& f) override;
  void Shoot(const Ray& ray) override;
};

}  // namespace rb
