// Contact and trigger callbacks after each step: enter / stay / exit per collider pair.
#include <algorithm>

#include "engine/core/GameObject.h"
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

// Whether an object has components other than the physics ones (which never listen).
bool Listens(const GameObject& g) {
  for (const auto& c : g.components()) {
    const Component* p = c.get();
    if (!dynamic_cast<const Collider*>(p) && !dynamic_cast<const Rigidbody*>(p) && !dynamic_cast<const Joint*>(p))
      return true;
  }
  return false;
}
bool Listens(Collider* c) {
  if (!c) return false;
  if (Listens(c->gameObject())) return true;
  Rigidbody* b = c->attachedRigidbody();
  return b && &b->gameObject() != &c->gameObject() && Listens(b->gameObject());
}

bool Awake(const BodyRec* r) {
  return r->body && r->object && !r->rigid()->isStaticOrKinematicObject() && r->object->isActive();
}

// Calls fn on the enabled components of the collider's object, then of its body's object.
// Components added by a callback wait for the next step; a destroyed object ends the walk.
template <class Fn>
void Deliver(Collider* self, Fn&& fn) {
  Ref<Collider> alive(self);
  GameObject* targets[2] = {&self->gameObject(), nullptr};
  if (Rigidbody* b = self->attachedRigidbody(); b && &b->gameObject() != targets[0]) targets[1] = &b->gameObject();
  for (GameObject* g : targets) {
    if (!g) continue;
    Ref<GameObject> obj(g);
    std::size_t n = g->components().size();
    for (std::size_t i = 0; i < n && obj && i < g->components().size(); ++i) {
      Component* c = g->components()[i].get();
      if (!c->IsDestroying() && c->isActiveAndEnabled()) fn(c);
    }
    if (!alive) return;
  }
}

glm::vec3 VelocityOf(const BodyRec* r) { return r && r->body ? r->preStepVelocity : glm::vec3(0.f); }

}  // namespace

void World::Contacts() {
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
    auto key = std::make_pair(ca->id(), cb->id());
    bool trigger = ca->isTrigger() || cb->isTrigger();

    Event* ev = nullptr;
    auto it = pairs_.find(key);
    // Components added to either object since: look again for listeners.
    std::size_t sig = ca->gameObject().components().size() * 1000003u + cb->gameObject().components().size();
    if (it != pairs_.end() && it->second.sig != sig) {
      it->second.sig = sig;
      it->second.listens = Listens(ca) || Listens(cb);
    }
    if (it != pairs_.end() && it->second.frame != stepCount_ && (!it->second.listens || (!Awake(ra) && !Awake(rb2)))) {
      // Still touching, but nobody listens or both sides sleep: no stay callback.
      it->second.frame = stepCount_;
      continue;
    }
    if (it != pairs_.end() && it->second.frame == stepCount_) {
      for (auto& e : events)
        if (e.a.Get() == ca && e.b.Get() == cb) ev = &e;
      if (!ev) continue;
    } else {
      Phase phase = it == pairs_.end() ? Phase::Enter : Phase::Stay;
      PairState& ps = pairs_[key];
      ps.frame = stepCount_;
      if (phase == Phase::Enter) {
        ps.a = ca;
        ps.b = cb;
        ps.trigger = trigger;
        ps.listens = Listens(ca) || Listens(cb);
        ps.sig = sig;
      }
      if (!ps.listens) continue;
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
    if (it->second.frame != stepCount_ && !it->second.listens) {
      it = pairs_.erase(it);
    } else if (it->second.frame != stepCount_) {
      Event e{Phase::Exit, it->second.trigger, it->second.a, it->second.b, {}, {}};
      if (Collider* a = e.a.Get()) {
        e.forB.collider = a;
        e.forB.rigidbody = a->attachedRigidbody();
        e.forB.gameObject = &a->gameObject();
      }
      if (Collider* b = e.b.Get()) {
        e.forA.collider = b;
        e.forA.rigidbody = b->attachedRigidbody();
        e.forA.gameObject = &b->gameObject();
      }
      events.push_back(std::move(e));
      it = pairs_.erase(it);
    } else {
      ++it;
    }
  }

  for (Event& e : events) {
    Collider* a = e.a.Get();
    Collider* b = e.b.Get();
    if (e.trigger) {
      auto send = [&](Collider* self, Collider* other) {
        if (!self) return;
        Deliver(self, [&](Component* c) {
          if (e.phase == Phase::Enter) c->OnTriggerEnter(other);
          else if (e.phase == Phase::Stay) c->OnTriggerStay(other);
          else c->OnTriggerExit(other);
        });
      };
      send(a, e.b.Get());
      send(e.b.Get(), e.a.Get());
      continue;
    }
    auto send = [&](Collider* self, const Collision& col) {
      if (!self) return;
      Deliver(self, [&](Component* c) {
        if (e.phase == Phase::Enter) c->OnCollisionEnter(col);
        else if (e.phase == Phase::Stay) c->OnCollisionStay(col);
        else c->OnCollisionExit(col);
      });
    };
    send(a, e.forA);
    send(e.b.Get() == b ? b : nullptr, e.forB);
  }
}

}  // namespace rb::physics_detail
