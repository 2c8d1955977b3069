#pragma once
// The visible blast: a sphere that grows to its size while it fades out, and a sound. It
// removes itself a while after the fade. The egg's zone leaves its ragdoll spawner behind.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rb {

class AudioSource;
class MeshRenderer;

class ExplodeZone : public Component {
 public:
  // Authored.
  Ref<MeshRenderer> meshRenderer;  // the sphere, faded out
  Ref<Transform> target;           // the part that grows
  float animDuration = 0.12f;
  Ref<AudioSource> audioSource;
  float destroyTime = 2.f;
  float size = 90.f;

  void Reflect(Fields& f) override;
  // Starts the effect. The argument is ignored: the zone grows to its own size.
  void Explode(float size);
  virtual void AfterExplode() {}

  bool exploded() const { return exploded_; }

 private:
  bool exploded_ = false;
};

class RagdollEggExplodeZone : public ExplodeZone {
 public:
  Ref<GameObject> RagdollSpawner;  // stays when the zone goes

  void Reflect(Fields& f) override;
  void AfterExplode() override;
};

// Starts the zone on its own object when it starts (templates whose zone nobody starts, such as
// the egg's).
class ExplodeZoneAutoStart : public Component {
 public:
  void Start() override;
};

// Marks the chemical bomb's effect; it has no behaviour.
class ChemBombFX : public Component {};

}  // namespace rb
