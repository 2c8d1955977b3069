#pragma once
// Data assets (weapons, catalogues, presets...) are loaded once and shared. Their run-time fields
// live as long as the process.
#include <memory>
#include <string>

#include "engine/assets/AssetError.h"

namespace rb {

class Fields;

class Asset {
 public:
  virtual ~Asset() = default;
  virtual void Reflect(Fields&) {}
  // Called after the fields were loaded (derived values, validation: throw AssetError).
  virtual void OnLoaded() {}
  virtual const char* TypeName() const { return typeName_ ? typeName_ : "Asset"; }

  std::string assetPath;  // path under assets/ it was loaded from

 private:
  friend class TypeRegistry;
  const char* typeName_ = nullptr;
};

// The key of asset kind T for typed references (see TypeRegistry): the address of this variable,
// one per type, usable where T is only declared.
template <class T>
inline constexpr char kAssetKind = 0;

// A reference to a shared asset, authored as its path under assets/. T may be only declared
// where the field is: loading checks the kind through the registry.
template <class T>
struct AssetRef {
  std::shared_ptr<T> ptr;
  std::string path;
  T* get() const { return ptr.get(); }
  T* operator->() const { return ptr.get(); }
  T& operator*() const { return *ptr; }
  explicit operator bool() const { return ptr != nullptr; }
};

}  // namespace rb
