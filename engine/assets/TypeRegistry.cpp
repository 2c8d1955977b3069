/*
 * Keeps process-wide tables of component and asset factories, type names, callable methods and
 * asset casters, and answers lookups in them. The registrar objects behind the header's macros
 * fill the tables during static initialisation. Registering a key again replaces its earlier
 * entry. A failed lookup gives null, or "?" for a kind name, so callers test the result before
 * using it.
 */
#include "engine/assets/TypeRegistry.h"

namespace rb {
namespace {
// Function-local statics: registrars run during static initialisation in any order.
std::map<std::string, TypeRegistry::ComponentFactory>& Components() {
  static std::map<std::string, TypeRegistry::ComponentFactory> m;
  return m;
}
std::map<std::string, TypeRegistry::AssetFactory>& Assets() {
  static std::map<std::string, TypeRegistry::AssetFactory> m;
  return m;
}
// The name is kept as a bare pointer, so the text must outlive the table; the macros pass string
// literals.
struct Kind {
  const char* name;
  TypeRegistry::AssetCaster caster;
};
// Keyed by the address of kAssetKind<T>, which differs for each T. An address can be taken with T
// only declared, while typeid would need its full definition.
std::map<const void*, Kind>& Kinds() {
  static std::map<const void*, Kind> m;
  return m;
}
std::map<std::string, const char*>& Names() {
  static std::map<std::string, const char*> m;
  return m;
}
}  // namespace

void TypeRegistry::RegisterName(const std::type_info& type, const char* name) { Names()[type.name()] = name; }
const char* TypeRegistry::NameOf(const std::type_info& type) {
  auto it = Names().find(type.name());
  return it == Names().end() ? nullptr : it->second;
}

namespace {
// The outer key is the type name, the inner one the method name, so two types may register the
// same method name.
std::map<std::string, std::map<std::string, TypeRegistry::Method>>& Methods() {
  static std::map<std::string, std::map<std::string, TypeRegistry::Method>> m;
  return m;
}
}  // namespace
void TypeRegistry::RegisterMethod(const char* type, const char* name, Method m) { Methods()[type][name] = m; }
// Uses find at both levels, since operator[] would insert an empty entry for each unknown type
// asked about.
TypeRegistry::Method TypeRegistry::FindMethod(const std::string& type, const std::string& name) {
  auto t = Methods().find(type);
  if (t == Methods().end()) return nullptr;
  auto it = t->second.find(name);
  return it == t->second.end() ? nullptr : it->second;
}
// Names come out sorted, as the map holds them; an unknown type gives an empty list.
std::vector<std::string> TypeRegistry::MethodNames(const std::string& type) {
  std::vector<std::string> v;
  if (auto t = Methods().find(type); t != Methods().end())
    for (auto& [k, m] : t->second) v.push_back(k);
  return v;
}

void TypeRegistry::RegisterAssetKind(const void* key, const char* name, AssetCaster caster) {
  Kinds()[key] = {name, caster};
}
TypeRegistry::AssetCaster TypeRegistry::CasterOf(const void* key) {
  auto it = Kinds().find(key);
  return it == Kinds().end() ? nullptr : it->second.caster;
}
const char* TypeRegistry::KindName(const void* key) {
  auto it = Kinds().find(key);
  return it == Kinds().end() ? "?" : it->second.name;
}

void TypeRegistry::RegisterComponent(const char* name, ComponentFactory f) { Components()[name] = std::move(f); }
void TypeRegistry::RegisterAsset(const char* name, AssetFactory f) { Assets()[name] = std::move(f); }
// Runs the factory on every call, so each caller owns a new component.
std::unique_ptr<Component> TypeRegistry::MakeComponent(const std::string& name) {
  auto it = Components().find(name);
  return it == Components().end() ? nullptr : it->second();
}
std::shared_ptr<Asset> TypeRegistry::MakeAsset(const std::string& name) {
  auto it = Assets().find(name);
  return it == Assets().end() ? nullptr : it->second();
}
bool TypeRegistry::HasComponent(const std::string& name) { return Components().count(name) != 0; }
std::vector<std::string> TypeRegistry::ComponentNames() {
  std::vector<std::string> v;
  for (auto& [k, f] : Components()) v.push_back(k);
  return v;
}
std::vector<std::string> TypeRegistry::AssetNames() {
  std::vector<std::string> v;
  for (auto& [k, f] : Assets()) v.push_back(k);
  return v;
}

}  // namespace rb
