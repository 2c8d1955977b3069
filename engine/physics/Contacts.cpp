// Contact and trigger callbacks after each step: enter / stay / exit per collider pair.
#include <algorithm>
#include <cstdint>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/physics/DynamicsWorld.h"
#include "engine/physics/PhysicsInternal.h"

namespace rb::physics_detail {

namespace {

int ChildIndex(const btCollisionObject* o, int index) {
  return o->getCollisionShape() && o->getCollisionShape()->isCompound() ? index : -1;
}

enum class Phase { Enter, Stay, Exit };

struct Event {
  Phase phase;
  bool trigger;
  Ref<Collider> a, b;
  Collision forA, forB;
};

// Which contact callbacks a component may hear. A component type hears one unless the base
// version (which does nothing) has been seen to run for it; the physics components never do.
// Learned once per type for the whole process: after the first few contacts a blast's loose
// cubes, which carry no component that overrides any of them, cost nothing here.
enum : std::uint8_t {
  kEnter = 1,
  kStay = 2,
  kExit = 4,
  kCollision = kEnter | kStay | kExit,  // collision callbacks in the low bits
  kTriggerShift = 3,                    // trigger callbacks above them
  kAll = kCollision | (kCollision << kTriggerShift),
};

std::uint8_t PhaseBit(Phase p) { return p == Phase::Enter ? kEnter : p == Phase::Stay ? kStay : kExit; }

struct HeardTable {
  std::unordered_map<std::type_index, std::uint8_t> heard;
  std::uint64_t generation = 0;  // bumped by every lesson
  const std::type_info* lastType = nullptr;  // one-entry memo: neighbours are mostly alike
  std::uint8_t lastHeard = 0;
};
HeardTable& Heard() {
  static HeardTable t;
  return t;
}

std::uint8_t HeardBy(const Component* c) {
  HeardTable& t = Heard();
  const std::type_info& type = typeid(*c);
  if (t.lastType == &type) return t.lastHeard;
  auto it = t.heard.find(type);
  if (it == t.heard.end()) {
    bool physics = dynamic_cast<const Collider*>(c) || dynamic_cast<const Rigidbody*>(c) || dynamic_cast<const Joint*>(c);
    it = t.heard.emplace(type, physics ? std::uint8_t(0) : std::uint8_t(kAll)).first;
  }
  t.lastType = &type;
  t.lastHeard = it->second;
  return it->second;
}

void LearnUnheard(const Component* c, std::uint8_t bit) {
  HeardBy(c);  // the type's entry exists from here on
  HeardTable& t = Heard();
  std::uint8_t& h = t.heard.find(typeid(*c))->second;
  if (!(h & bit)) return;
  h = static_cast<std::uint8_t>(h & ~bit);
  ++t.generation;
  t.lastType = nullptr;
}

// What the components reached by a collider's callbacks (its object's, then its body's object's)
// may hear.
std::uint8_t HeardOn(const GameObject& g) {
  std::uint8_t m = 0;
  for (const auto& c : g.components()) m |= HeardBy(c.get());
  return m;
}
std::uint8_t HeardFor(const Collider* c) {
  if (!c) return 0;
  std::uint8_t m = HeardOn(c->gameObject());
  Rigidbody* b = c->attachedRigidbody();
  if (b && &b->gameObject() != &c->gameObject()) m |= HeardOn(b->gameObject());
  return m;
}

// Valid until a component is added or removed anywhere, a type is learned to be deaf, or the
// object's colliders change (which resets listenStamp).
std::uint64_t ListenStamp() { return GameObject::componentSetVersion() + Heard().generation; }

[[gnu::noinline]] std::uint8_t LearnHeardFor(BodyRec* r, std::uint64_t stamp) {
  std::uint8_t m = 0;
  for (Collider* c : r->colliders) m |= HeardFor(c);
  r->listenMask = m;
  r->listenStamp = stamp;
  return m;
}
// Asked for both sides of every manifold, every step (a settled heap is a thousand manifolds):
// the remembered answer is read in place.
inline std::uint8_t HeardFor(BodyRec* r, std::uint64_t stamp) {
  return r->listenStamp == stamp ? r->listenMask : LearnHeardFor(r, stamp);
}

// The callbacks of one kind (collision or trigger) that either collider's components may hear.
std::uint8_t PairHears(std::uint8_t a, std::uint8_t b, bool trigger) {
  std::uint8_t m = a | b;
  return trigger ? static_cast<std::uint8_t>((m >> kTriggerShift) & kCollision) : static_cast<std::uint8_t>(m & kCollision);
}

bool Awake(const BodyRec* r) {
  return r->body && r->object && !r->rigid()->isStaticOrKinematicObject() && r->object->isActive();
}

// Calls fn on the enabled components of the collider's object, then of its body's object, and
// learns which types left the callback (`bit`) to the base. Components added by a callback wait
// for the next step; a destroyed object ends the walk.
template <class Fn>
void Deliver(Collider* self, std::uint8_t bit, Fn&& fn) {
  Ref<Collider> alive(self);
  GameObject* targets[2] = {&self->gameObject(), nullptr};
  if (Rigidbody* b = self->attachedRigidbody(); b && &b->gameObject() != targets[0]) targets[1] = &b->gameObject();
  for (GameObject* g : targets) {
    if (!g) continue;
    Ref<GameObject> obj(g);
    std::size_t n = g->components().size();
    for (std::size_t i = 0; i < n && obj && i < g->components().size(); ++i) {
      Component* c = g->components()[i].get();
      if (c->IsDestroying() || !c->isActiveAndEnabled()) continue;
      Component::unheardContactCallback = nullptr;
      fn(c);
      // Still alive and its type left this callback to the base: nobody of its type hears it.
      if (obj && i < g->components().size() && g->components()[i].get() == c && Component::unheardContactCallback == c)
        LearnUnheard(c, bit);
    }
    if (!alive) return;
  }
}

glm::vec3 VelocityOf(const BodyRec* r) { return r && r->body ? r->preStepVelocity : glm::vec3(0.f); }

}  // namespace

void World::Contacts() {
  const std::uint64_t stamp = ListenStamp();
  // A step that found nothing awake left every manifold as the last walk saw it; with the same
  // listeners and no object added or taken out since, the walk would find the same pairs touching,
  // none new, and (everything asleep) no stay to report: the pairs are only seen again.
  if (contactsWalked_ && stamp == contactsStamp_ && worldEdits_ == contactsEdits_ &&
      LastStepFoundAllAsleep(*world_)) {
    for (auto& p : pairs_) p.second.frame = stepCount_;
    return;
  }
  contactsWalked_ = true;
  contactsStamp_ = stamp;
  contactsEdits_ = worldEdits_;
  std::vector<Event> events;
  int n = dispatcher_->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    int np = m->getNumContacts();
    if (np == 0) continue;
    const btCollisionObject* oa = m->getBody0();
    const btCollisionObject* ob = m->getBody1();
    auto* ra = static_cast<BodyRec*>(oa->getUserPointer());
    auto* rb2 = static_cast<BodyRec*>(ob->getUserPointer());
    if (!ra || !rb2) continue;
    // Nobody on either side hears any contact: not even kept as a pair. A component that starts
    // listening later (added, or its object joins a body) finds the pair new and hears it enter.
    std::uint8_t heardA = HeardFor(ra, stamp), heardB = HeardFor(rb2, stamp);
    if (!((heardA | heardB) & (ra->trigger || rb2->trigger ? kAll : kCollision))) continue;
    int touching = -1;
    for (int k = 0; k < np; ++k)
      if (m->getContactPoint(k).getDistance() <= kContactSlopDistance) {
        touching = k;
        break;
      }
    if (touching < 0) continue;
    const btManifoldPoint& first = m->getContactPoint(touching);
    Collider* ca = ra->ColliderAt(ChildIndex(oa, first.m_index0));
    Collider* cb = rb2->ColliderAt(ChildIndex(ob, first.m_index1));
    if (!ca || !cb) continue;
    // Events see the pair in a fixed order: a is the collider with the smaller id.
    bool aIsBody0 = ca->id() < cb->id();
    if (!aIsBody0) std::swap(ca, cb), std::swap(ra, rb2);
    bool trigger = ca->isTrigger() || cb->isTrigger();
    std::uint8_t hears = PairHears(heardA, heardB, trigger);
    if (!hears) continue;

    auto [it, fresh] = pairs_.try_emplace(std::make_pair(ca->id(), cb->id()));
    PairState& ps = it->second;
    Event* ev = nullptr;
    if (!fresh && ps.frame == stepCount_) {
      // Another manifold of the same collider pair (compound children): more points.
      if (ps.event < 0) continue;
      ev = &events[static_cast<std::size_t>(ps.event)];
    } else {
      Phase phase = fresh ? Phase::Enter : Phase::Stay;
      ps.frame = stepCount_;
      ps.event = -1;
      if (fresh) {
        ps.a = ca;
        ps.b = cb;
        ps.trigger = trigger;
      }
      // Still touching while both sides sleep: no stay callback.
      if (!(hears & PhaseBit(phase)) || (phase == Phase::Stay && !Awake(ra) && !Awake(rb2))) continue;
      ps.event = static_cast<int>(events.size());
      events.push_back(Event{phase, trigger, ca, cb, {}, {}});
      ev = &events.back();
      ev->forA.collider = cb;
      ev->forA.rigidbody = cb->attachedRigidbody();
      ev->forA.gameObject = &cb->gameObject();
      ev->forB.collider = ca;
      ev->forB.rigidbody = ca->attachedRigidbody();
      ev->forB.gameObject = &ca->gameObject();
      glm::vec3 rel = VelocityOf(rb2) - VelocityOf(ra);
      ev->forA.relativeVelocity = rel;
      ev->forB.relativeVelocity = -rel;
    }
    if (trigger) continue;
    for (int k = 0; k < np; ++k) {
      const btManifoldPoint& p = m->getContactPoint(k);
      if (p.getDistance() > kContactSlopDistance) continue;
      glm::vec3 nOnB = ToGlm(p.m_normalWorldOnB);  // points from body 1 towards body 0
      glm::vec3 point = (ToGlm(p.getPositionWorldOnA()) + ToGlm(p.getPositionWorldOnB())) * 0.5f;
      glm::vec3 n0 = aIsBody0 ? nOnB : -nOnB;  // towards a
      ev->forA.contacts.push_back(ContactPoint{point, n0, p.getDistance(), ca, cb});
      ev->forB.contacts.push_back(ContactPoint{point, -n0, p.getDistance(), cb, ca});
      ev->forA.impulse += n0 * p.getAppliedImpulse();
      ev->forB.impulse -= n0 * p.getAppliedImpulse();
    }
  }
  for (auto it = pairs_.begin(); it != pairs_.end();) {
    if (it->second.frame == stepCount_) {
      ++it;
      continue;
    }
    // Parted (or nobody hears it any more, which ends it too): an exit for whoever hears one.
    Collider* a = it->second.a.Get();
    Collider* b = it->second.b.Get();
    auto heard = [stamp](Collider* c) -> std::uint8_t {
      if (!c) return 0;
      return c->ownerRec ? HeardFor(c->ownerRec, stamp) : HeardFor(static_cast<const Collider*>(c));
    };
    if (PairHears(heard(a), heard(b), it->second.trigger) & kExit) {
      Event e{Phase::Exit, it->second.trigger, it->second.a, it->second.b, {}, {}};
      if (a) {
        e.forB.collider = a;
        e.forB.rigidbody = a->attachedRigidbody();
        e.forB.gameObject = &a->gameObject();
      }
      if (b) {
        e.forA.collider = b;
        e.forA.rigidbody = b->attachedRigidbody();
        e.forA.gameObject = &b->gameObject();
      }
      events.push_back(std::move(e));
    }
    it = pairs_.erase(it);
  }

  for (Event& e : events) {
    Collider* a = e.a.Get();
    Collider* b = e.b.Get();
    if (e.trigger) {
      auto send = [&](Collider* self, Collider* other) {
        if (!self) return;
        Deliver(self, static_cast<std::uint8_t>(PhaseBit(e.phase) << kTriggerShift), [&](Component* c) {
          if (e.phase == Phase::Enter) Component::Guarded(c, "OnTriggerEnter", [&] { c->OnTriggerEnter(other); });
          else if (e.phase == Phase::Stay) Component::Guarded(c, "OnTriggerStay", [&] { c->OnTriggerStay(other); });
          else Component::Guarded(c, "OnTriggerExit", [&] { c->OnTriggerExit(other); });
        });
      };
      send(a, e.b.Get());
      send(e.b.Get(), e.a.Get());
      continue;
    }
    auto send = [&](Collider* self, const Collision& col) {
      if (!self) return;
      Deliver(self, PhaseBit(e.phase), [&](Component* c) {
        if (e.phase == Phase::Enter) Component::Guarded(c, "OnCollisionEnter", [&] { c->OnCollisionEnter(col); });
        else if (e.phase == Phase::Stay) Component::Guarded(c, "OnCollisionStay", [&] { c->OnCollisionStay(col); });
        else Component::Guarded(c, "OnCollisionExit", [&] { c->OnCollisionExit(col); });
      });
    };
    send(a, e.forA);
    send(e.b.Get() == b ? b : nullptr, e.forB);
  }
}

}  // namespace rb::physics_detail
