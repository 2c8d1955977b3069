#pragma once
// A map that authored data can hold: the ordered entry list `data` is what is stored with the
// asset; the runtime map is rebuilt from it after every load (a repeated key keeps its last
// value). Add() fills the list only; lookups and the indexer use the runtime map only.
// Enumeration follows first-insertion order of the runtime map.
#include <map>
#include <stdexcept>
#include <vector>

#include "game/common/Tuples.h"

namespace rb {

template <class K, class V>
class FakeMap {
 public:
  using Entry = ValueKeyPair<K, V>;

  // Authoring: appends to the list; the map sees it after the next Rebuild().
  void Add(const K& key, const V& value) { data_.push_back(Entry(key, value)); }

  // Reading an absent key is an error.
  const V& operator[](const K& key) const {
    auto it = map_.find(key);
    if (it == map_.end()) throw std::out_of_range("FakeMap: key not present");
    return it->second;
  }
  V& At(const K& key) {
    auto it = map_.find(key);
    if (it == map_.end()) throw std::out_of_range("FakeMap: key not present");
    return it->second;
  }
  // Writes the runtime map (inserting or overwriting).
  void Set(const K& key, const V& value) {
    auto [it, added] = map_.insert_or_assign(key, value);
    if (added) order_.push_back(key);
  }

  bool ContainsKey(const K& key) const { return map_.count(key) != 0; }
  bool ContainsKeyEditTime(const K& key) const {
    for (auto& e : data_)
      if (e.Key == key) return true;
    return false;
  }
  std::size_t Count() const { return map_.size(); }
  std::vector<K> Keys() const { return order_; }
  const std::map<K, V>& Map() const { return map_; }
  std::vector<Entry>& Data() { return data_; }
  const std::vector<Entry>& Data() const { return data_; }

  // Clears the map and inserts the list's entries in order, later ones overwriting.
  void Rebuild() {
    map_.clear();
    order_.clear();
    for (auto& e : data_) Set(e.Key, e.Value);
  }

  // Visits (key, value) in the map's order.
  template <class Fn>
  void ForEach(Fn&& fn) const {
    for (auto& k : order_) fn(k, map_.at(k));
  }

  // Stored as {"data": [{"Key": ..., "Value": ...}, ...]}; loading rebuilds the map.
  template <class F>
  void Reflect(F& f) {
    f("data", data_);
    if (f.loading()) Rebuild();
  }

 private:
  std::vector<Entry> data_;
  std::map<K, V> map_;
  std::vector<K> order_;
};

}  // namespace rb
