#pragma once
// Multicast event. A raise calls the listeners that were subscribed when it began, in order;
// subscribing or unsubscribing during a raise affects only later raises.
//
// Subscriptions cannot dangle: a member binding on a scene object (a component, a game object)
// holds the object's liveness token and is skipped, then dropped, once the object is gone, even
// if nobody removed it; a lambda that captures its owner is subscribed with Connect, whose
// Connection removes it when the owner (holding the Connection) dies.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace rb {

// Removes its listener when destroyed or disconnected; harmless once the event itself is gone.
class Connection {
 public:
  Connection() = default;
  Connection(std::weak_ptr<char> eventAlive, std::function<void()> remove)
      : eventAlive_(std::move(eventAlive)), remove_(std::move(remove)) {}
  Connection(Connection&& o) noexcept : eventAlive_(std::move(o.eventAlive_)), remove_(std::move(o.remove_)) {
    o.remove_ = nullptr;
  }
  Connection& operator=(Connection&& o) noexcept {
    if (this != &o) {
      Disconnect();
      eventAlive_ = std::move(o.eventAlive_);
      remove_ = std::move(o.remove_);
      o.remove_ = nullptr;
    }
    return *this;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { Disconnect(); }

  void Disconnect() {
    if (remove_ && !eventAlive_.expired()) remove_();
    remove_ = nullptr;
    eventAlive_.reset();
  }
  bool connected() const { return remove_ && !eventAlive_.expired(); }

 private:
  std::weak_ptr<char> eventAlive_;
  std::function<void()> remove_;
};

template <class... Args>
class Event {
 public:
  using Fn = std::function<void(Args...)>;
  using Handle = std::uint64_t;

  Event() = default;
  // A copy has the same listeners but its own life: connections stay with the original.
  Event(const Event& o) : list_(o.list_), next_(o.next_) {}
  Event& operator=(const Event& o) {
    list_ = o.list_;
    next_ = o.next_;
    return *this;
  }

  Handle Add(Fn fn) { return Push(std::move(fn), nullptr, {}, {}); }
  // The listener goes when the returned Connection does (keep it in the listener's owner).
  [[nodiscard]] Connection Connect(Fn fn) {
    Handle h = Add(std::move(fn));
    return Connection(alive_, [this, h] { Remove(h); });
  }
  // A listener bound to an object and member function; equal bindings compare equal for Remove.
  // On a scene object the binding follows the object's life (see above).
  template <class C>
  Handle Add(C* obj, void (C::*member)(Args...)) {
    if constexpr (std::is_base_of_v<Object, C>) {
      std::weak_ptr<char> target = TokenOf(obj);
      return Push([obj, member](Args... a) { (obj->*member)(a...); }, obj, Key(member), target);
    } else {
      return Push([obj, member](Args... a) { (obj->*member)(a...); }, obj, Key(member), {});
    }
  }
  void Remove(Handle h) {
    Mutate([&](List& l) {
      for (auto it = l.begin(); it != l.end(); ++it)
        if ((*it)->id == h) { l.erase(it); return; }
    });
  }
  // Removes the most recently added equal binding (one of them, like delegate removal).
  template <class C>
  void Remove(C* obj, void (C::*member)(Args...)) {
    auto key = Key(member);
    Mutate([&](List& l) {
      for (auto it = l.rbegin(); it != l.rend(); ++it)
        if ((*it)->obj == obj && (*it)->key == key) { l.erase(std::next(it).base()); return; }
    });
  }
  template <class C>
  bool Contains(C* obj, void (C::*member)(Args...)) const {
    auto key = Key(member);
    for (auto& l : *list_)
      if (!l->Gone() && l->obj == obj && l->key == key) return true;
    return false;
  }
  void Clear() { list_ = std::make_shared<List>(); }
  // Listeners whose target is still alive.
  std::size_t Count() const {
    return static_cast<std::size_t>(std::count_if(list_->begin(), list_->end(), [](auto& l) { return !l->Gone(); }));
  }

  void Raise(Args... args) const {
    auto snapshot = list_;  // copy-on-write: mutations during the raise make a new list
    for (auto& l : *snapshot)
      if (!l->Gone()) l->fn(args...);
  }
  void operator()(Args... args) const { Raise(args...); }

 private:
  struct Listener {
    Handle id;
    Fn fn;
    const void* obj;
    std::vector<unsigned char> key;
    std::weak_ptr<char> target;  // set for bindings on scene objects
    bool bound = false;
    bool Gone() const { return bound && target.expired(); }
  };
  using List = std::vector<std::shared_ptr<Listener>>;

  template <class M>
  static std::vector<unsigned char> Key(M member) {
    std::vector<unsigned char> k(sizeof(M));
    std::memcpy(k.data(), &member, sizeof(M));
    return k;
  }
  Handle Push(Fn fn, const void* obj, std::vector<unsigned char> key, std::weak_ptr<char> target) {
    Handle id = ++next_;
    const bool bound = !target.expired();
    Mutate([&](List& l) {
      l.push_back(std::make_shared<Listener>(Listener{id, std::move(fn), obj, std::move(key), std::move(target), bound}));
    });
    return id;
  }
  // Every change also drops the bindings whose target has gone.
  template <class F>
  void Mutate(F&& f) {
    auto copy = std::make_shared<List>(*list_);
    std::erase_if(*copy, [](auto& l) { return l->Gone(); });
    f(*copy);
    list_ = std::move(copy);
  }

  std::shared_ptr<List> list_ = std::make_shared<List>();
  Handle next_ = 0;
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);  // what Connections check
};

}  // namespace rb
