#pragma once
// Makes components and assets by their registered type name (the "type" of authored JSON).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/core/Component.h"

namespace rb {

class TypeRegistry {
 public:
  using ComponentFactory = std::function<std::unique_ptr<Component>()>;
  using AssetFactory = std::function<std::shared_ptr<Asset>()>;

  static void RegisterComponent(const char* name, ComponentFactory f);
  // The registered name of a component's dynamic type (also for components made in code).
  static const char* NameOf(const std::type_info& type);
  static void RegisterName(const std::type_info& type, const char* name);
  static void RegisterAsset(const char* name, AssetFactory f);
  static std::unique_ptr<Component> MakeComponent(const std::string& name);  // null if unknown
  static std::shared_ptr<Asset> MakeAsset(const std::string& name);
  static bool HasComponent(const std::string& name);
  static std::vector<std::string> ComponentNames();
  static std::vector<std::string> AssetNames();

  template <class T>
  static void SetName(T* obj, const char* name) {
    obj->typeName_ = name;
  }

  // Asset kinds, for typed references: an AssetRef<T> field checks that the asset it names is a
  // T through the caster T's kind registered (RB_ASSET, or RB_ASSET_KIND for a base or a kind
  // made by a file loader). The field's owner needs only a declaration of T.
  // Methods scene data may bind events to by name (see AuthoredEvent): RB_METHOD(Type, Name).
  using Method = void (*)(Component&);
  static void RegisterMethod(const char* type, const char* name, Method m);
  static Method FindMethod(const std::string& type, const std::string& name);  // null if none
  static std::vector<std::string> MethodNames(const std::string& type);

  using AssetCaster = std::shared_ptr<void> (*)(const std::shared_ptr<Asset>&);
  static void RegisterAssetKind(const void* key, const char* name, AssetCaster caster);
  static AssetCaster CasterOf(const void* key);  // null if the kind was never registered
  static const char* KindName(const void* key);  // "?" if unknown
};


namespace detail {
template <class T>
struct ComponentRegistrar {
  explicit ComponentRegistrar(const char* name) {
    TypeRegistry::RegisterName(typeid(T), name);
    TypeRegistry::RegisterComponent(name, [name] {
      auto c = std::make_unique<T>();
      TypeRegistry::SetName<Component>(c.get(), name);
      return c;
    });
  }
};
template <class T>
std::shared_ptr<void> CastAssetTo(const std::shared_ptr<Asset>& a) {
  T* t = dynamic_cast<T*>(a.get());
  return t ? std::shared_ptr<void>(a, t) : nullptr;
}
template <class T>
struct AssetKindRegistrar {
  explicit AssetKindRegistrar(const char* name) {
    TypeRegistry::RegisterAssetKind(&kAssetKind<T>, name, &CastAssetTo<T>);
  }
};
template <class T>
struct AssetRegistrar {
  explicit AssetRegistrar(const char* name) {
    TypeRegistry::RegisterAssetKind(&kAssetKind<T>, name, &CastAssetTo<T>);
    TypeRegistry::RegisterAsset(name, [name] {
      auto a = std::make_shared<T>();
      TypeRegistry::SetName<Asset>(a.get(), name);
      return a;
    });
  }
};
}  // namespace detail

}  // namespace rb

#define RB_CONCAT2(a, b) a##b
#define RB_CONCAT(a, b) RB_CONCAT2(a, b)
// Put in the .cpp of a component or asset type so authored JSON can make it by name.
#define RB_COMPONENT(T) \
  static const ::rb::detail::ComponentRegistrar<T> RB_CONCAT(rb_component_reg_, __LINE__)(#T)
// A method `void T::Name()` that authored events may call by name.
#define RB_METHOD(T, Name)                                                                              \
  static const bool RB_CONCAT(rb_method_reg_, __LINE__) = (::rb::TypeRegistry::RegisterMethod(         \
                                                               #T, #Name, [](::rb::Component& c) { static_cast<T&>(c).Name(); }), \
                                                           true)
#define RB_ASSET(T) static const ::rb::detail::AssetRegistrar<T> RB_CONCAT(rb_asset_reg_, __LINE__)(#T)
// A kind that typed references may name but JSON does not make by name (a base type, a kind a
// file loader makes).
#define RB_ASSET_KIND(T) \
  static const ::rb::detail::AssetKindRegistrar<T> RB_CONCAT(rb_asset_kind_reg_, __LINE__)(#T)
