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
struct AssetRegistrar {
  explicit AssetRegistrar(const char* name) {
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
#define RB_ASSET(T) static const ::rb::detail::AssetRegistrar<T> RB_CONCAT(rb_asset_reg_, __LINE__)(#T)
