#pragma once
// Enabled renderers of one kind, kept in enable order (internal to engine/render).
#include <algorithm>
#include <vector>

namespace rb::detail {

template <class T>
std::vector<T*>& RenderListOf() {
  static std::vector<T*> list;
  return list;
}
template <class T>
void RenderListAdd(T* t) {
  auto& l = RenderListOf<T>();
  if (std::find(l.begin(), l.end(), t) == l.end()) l.push_back(t);
}
template <class T>
void RenderListRemove(T* t) {
  auto& l = RenderListOf<T>();
  l.erase(std::remove(l.begin(), l.end(), t), l.end());
}

}  // namespace rb::detail
