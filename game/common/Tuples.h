#pragma once
// Serializable pairs and triples. NonNullTuple is a value stored inline (Item1, Item2 / Key,
// Item1, Item2); ValueKeyPair is a plain record (Key, Value / Key, V1, V2) that FakeMap keeps.
// Reflected from the .cpp that loads them (it includes Reflect.h).
#include <utility>

namespace rb {

template <class A, class B, class C = void>
struct NonNullTuple {
  A Key{};
  B Item1{};
  C Item2{};

  NonNullTuple() = default;
  NonNullTuple(A k, B v1, C v2) : Key(std::move(k)), Item1(std::move(v1)), Item2(std::move(v2)) {}
  const B& V1() const { return Item1; }
  const C& V2() const { return Item2; }
  bool operator==(const NonNullTuple&) const = default;
  template <class F>
  void Reflect(F& f) {
    f("Key", Key);
    f("Item1", Item1);
    f("Item2", Item2);
  }
};

template <class A, class B>
struct NonNullTuple<A, B, void> {
  A Item1{};
  B Item2{};

  NonNullTuple() = default;
  NonNullTuple(A a, B b) : Item1(std::move(a)), Item2(std::move(b)) {}
  const A& Key() const { return Item1; }
  const B& Value() const { return Item2; }
  bool operator==(const NonNullTuple&) const = default;
  template <class F>
  void Reflect(F& f) {
    f("Item1", Item1);
    f("Item2", Item2);
  }
};

template <class K, class A, class B = void>
struct ValueKeyPair {
  K Key{};
  A V1{};
  B V2{};

  ValueKeyPair() = default;
  ValueKeyPair(K k, A v1, B v2) : Key(std::move(k)), V1(std::move(v1)), V2(std::move(v2)) {}
  template <class F>
  void Reflect(F& f) {
    f("Key", Key);
    f("V1", V1);
    f("V2", V2);
  }
};

template <class K, class V>
struct ValueKeyPair<K, V, void> {
  K Key{};
  V Value{};

  ValueKeyPair() = default;
  ValueKeyPair(K k, V v) : Key(std::move(k)), Value(std::move(v)) {}
  template <class F>
  void Reflect(F& f) {
    f("Key", Key);
    f("Value", Value);
  }
};

}  // namespace rb
