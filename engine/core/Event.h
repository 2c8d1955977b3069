#pragma once
// Multicast event. A raise calls the listeners that were subscribed when it began, in order;
// subscribing or unsubscribing during a raise affects only later raises.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace rb {

template <class... Args>
class Event {
 public:
  using Fn = std::function<void(Args...)>;
  using Handle = std::uint64_t;

  Handle Add(Fn fn) { return Push(std::move(fn), nullptr, {}); }
  // A listener bound to an object and member function; equal bindings compare equal for Remove.
  template <class C>
  Handle Add(C* obj, void (C::*member)(Args...)) {
    return Push([obj, member](Args... a) { (obj->*member)(a...); }, obj, Key(member));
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
      if (l->obj == obj && l->key == key) return true;
    return false;
  }
  void Clear() { list_ = std::make_shared<List>(); }
  std::size_t Count() const { return list_->size(); }

  void Raise(Args... args) const {
    auto snapshot = list_;  // copy-on-write: mutations during the raise make a new list
    for (auto& l : *snapshot) l->fn(args...);
  }
  void operator()(Args... args) const { Raise(args...); }

 private:
  struct Listener {
    Handle id;
    Fn fn;
    const void* obj;
    std::vector<unsigned char> key;
  };
  using List = std::vector<std::shared_ptr<Listener>>;

  template <class M>
  static std::vector<unsigned char> Key(M member) {
    std::vector<unsigned char> k(sizeof(M));
    std::memcpy(k.data(), &member, sizeof(M));
    return k;
  }
  Handle Push(Fn fn, const void* obj, std::vector<unsigned char> key) {
    Handle id = ++next_;
    Mutate([&](List& l) { l.push_back(std::make_shared<Listener>(Listener{id, std::move(fn), obj, std::move(key)})); });
    return id;
  }
  template <class F>
  void Mutate(F&& f) {
    auto copy = std::make_shared<List>(*list_);
    f(*copy);
    list_ = std::move(copy);
  }

  std::shared_ptr<List> list_ = std::make_shared<List>();
  Handle next_ = 0;
};

}  // namespace rb
