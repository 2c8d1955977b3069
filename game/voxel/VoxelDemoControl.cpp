// A small stand-in for the weapons in the voxel demo scene: left click shoots the model under the
// pointer, right click or B blasts around the point, M melts it. Named objects can also be hit
// once by script at a set frame, so a headless screenshot shows the effects.
#include <set>
#include <string>

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "game/voxel/IDestroyAble.h"

namespace rb {

class VoxelDemoControl : public Component {
 public:
  void Reflect(Fields& f) override {
    f("strength", strength);
    f("impactSize", impactSize);
    f("blastStrength", blastStrength);
    f("blastRadius", blastRadius);
    f("meltRadius", meltRadius);
    f("scriptFrame", scriptFrame);
    f("scriptShoot", scriptShoot);
    f("scriptBlast", scriptBlast);
    f("scriptMelt", scriptMelt);
  }

  void Update() override {
    ++frames_;
    if (frames_ == scriptFrame) RunScript();
    Camera* cam = Camera::main();
    if (!cam || !Input::mousePresent()) return;
    const bool shoot = Input::GetMouseButtonDown(0);
    const bool blast = Input::GetMouseButtonDown(1) || Input::GetKeyDown(Key::B);
    const bool melt = Input::GetKeyDown(Key::M);
    if (!shoot && !blast && !melt) return;
    Ray ray = cam->ScreenPointToRay(Input::mousePosition());
    RaycastHit hit;
    if (!Physics::Raycast(ray.origin, ray.direction, 200.f, hit)) return;
    if (shoot) Shoot(hit);
    if (blast) Blast(hit.point);
    if (melt) Melt(hit);
  }

  float strength = 6.f;
  int impactSize = 6;
  int blastStrength = 3;
  float blastRadius = 3.5f;
  float meltRadius = 5.f;
  int scriptFrame = -1;
  std::string scriptShoot, scriptBlast, scriptMelt;

 private:
  void Shoot(const RaycastHit& hit) {
    if (IDestroyAble* d = FindDestroyAble(*hit.gameObject)) d->OnGotShot(strength, hit.point, hit.normal, impactSize);
  }
  void Melt(const RaycastHit& hit) {
    if (IDestroyAble* d = FindDestroyAble(*hit.gameObject)) d->OnMelting(hit.point, meltRadius, 0.5f);
  }
  void Blast(const glm::vec3& at) {
    Collider* found[64];
    int n = Physics::OverlapSphere(at, blastRadius, found, 64);
    std::set<IDestroyAble*> seen;
    for (int i = 0; i < n; ++i)
      if (IDestroyAble* d = FindDestroyAble(found[i]->gameObject()); d && seen.insert(d).second)
        d->OnGotExplosion(blastStrength, blastRadius * blastRadius, at);
  }

  // Aims from the camera at the named object's position and hits what the ray meets first.
  bool Aim(const std::string& name, RaycastHit& hit) {
    Camera* cam = Camera::main();
    GameObject* target = name.empty() ? nullptr : Engine::Get().Find(name);
    if (!cam || !target) return false;
    glm::vec3 from = cam->transform().position();
    glm::vec3 dir = glm::normalize(target->transform().position() - from);
    if (!Physics::Raycast(from, dir, 200.f, hit)) return false;
    return true;
  }
  void RunScript() {
    RaycastHit hit;
    if (Aim(scriptShoot, hit)) Shoot(hit);
    if (Aim(scriptBlast, hit)) Blast(hit.point);
    if (Aim(scriptMelt, hit)) Melt(hit);
  }

  int frames_ = 0;
};

RB_COMPONENT(VoxelDemoControl);

}  // namespace rb
