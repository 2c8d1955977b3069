#pragma once
// Wrappers that let authored data hold a list of arrays (or of lists): each wraps one sequence
// in its field `List`. Reflected from the .cpp that loads them (it includes Reflect.h).
#include <cstddef>
#include <vector>

namespace rb::CommonCollection {

template <class T>
struct NestedArray {
  std::vector<T> List;

  NestedArray() = default;
  explicit NestedArray(std::vector<T> items) : List(std::move(items)) {}
  T& operator[](std::size_t i) { return List.at(i); }
  const T& operator[](std::size_t i) const { return List.at(i); }
  std::size_t Length() const { return List.size(); }
  template <class F>
  void Reflect(F& f) {
    f("List", List);
  }
};

template <class T>
struct NestedList {
  std::vector<T> List;

  NestedList() = default;
  explicit NestedList(std::vector<T> items) : List(std::move(items)) {}
  T& operator[](std::size_t i) { return List.at(i); }
  const T& operator[](std::size_t i) const { return List.at(i); }
  std::size_t Count() const { return List.size(); }
  void Add(T item) { List.push_back(std::move(item)); }
  template <class F>
  void Reflect(F& f) {
    f("List", List);
  }
};

}  // namespace rb::CommonCollection
