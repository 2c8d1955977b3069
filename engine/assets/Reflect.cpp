#include "engine/assets/Reflect.h"

#include <cstdio>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/Diagnostics.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"

namespace rb {

const std::string& Fields::file() const {
  static const std::string none = "(memory)";
  return ctx_ ? ctx_->file : none;
}

std::vector<std::string> Fields::Unvisited(const std::set<std::string>& alsoAllowed) const {
  std::vector<std::string> out;
  if (!node_->is_object()) return out;
  for (auto& [k, v] : node_->items())
    if (!visited_.count(k) && !alsoAllowed.count(k)) out.push_back(k);
  return out;
}

void Fields::CheckUnknown(const std::set<std::string>& alsoAllowed) const {
  if (mode_ != Mode::Load) return;
  for (const auto& k : Unvisited(alsoAllowed)) Report(pointer_ + "/" + k, "unknown field");
}

void Fields::Fail(const std::string& sub, const std::string& what) const { throw AssetError(file(), sub, what); }

void Fields::Report(const std::string& sub, const std::string& what) const {
  if (ctx_ && ctx_->problems)
    ctx_->problems->push_back({file(), sub, what});
  else
    Fail(sub, what);
}

namespace detail {

void TypeFail(const Fields& f, const std::string& ptr, const char* expected) {
  f.Fail(ptr, std::string("expected ") + expected);
}

std::shared_ptr<Asset> LoadAssetAny(const std::string& path, const std::string& fromFile, const std::string& ptr) {
  if (!AssetDatabase::Exists(path)) throw AssetError(fromFile, ptr, "missing file \"" + path + "\"");
  try {
    return AssetDatabase::Load(path);
  } catch (const AssetError&) {
    throw;
  }
}

std::shared_ptr<void> CastAsset(const void* key, const std::shared_ptr<Asset>& a, const std::string& path,
                                const Fields& f, const std::string& ptr) {
  TypeRegistry::AssetCaster cast = TypeRegistry::CasterOf(key);
  if (!cast) f.Fail(ptr, "this field's asset kind is not registered (RB_ASSET_KIND)");
  std::shared_ptr<void> p = cast(a);
  if (!p)
    f.Fail(ptr, "asset \"" + path + "\" is a " + a->TypeName() + ", not a " + TypeRegistry::KindName(key));
  return p;
}

GameObject* ResolveObjectRef(LoadContext& ctx, const std::string& id, const std::string& ptr) {
  if (id == "self") return ctx.self;
  if (auto it = ctx.ids.find(id); it != ctx.ids.end()) return it->second;
  if (auto it = ctx.fallback.find(id); it != ctx.fallback.end()) return it->second;
  throw AssetError(ctx.file, ptr, "no object with id \"" + id + "\"");
}

std::string IdOf(const GameObject* obj) { return obj ? obj->name : std::string(); }

namespace {
std::string Number(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.6g", v);
  return b;
}
}  // namespace

std::string EnumRangeMessage(long long n, const std::vector<std::string>& names) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i)
    list += (i ? ", " : "") + std::to_string(i) + " " + names[i];
  return std::to_string(n) + " is not one of the values (" + list + ")";
}

void CheckNames(const Fields& f, const Json& j, const char* kind, const std::string& ptr) {
  auto one = [&](const Json& v, const std::string& at) {
    std::string name = v.is_string() ? v.get<std::string>() : v.is_number_integer() ? v.dump() : std::string();
    if (name.empty()) return;
    if (std::string problem = Diagnostics::CheckName(kind, name); !problem.empty()) f.Report(at, problem);
  };
  if (j.is_array())
    for (std::size_t i = 0; i < j.size(); ++i) one(j[i], ptr + "/" + std::to_string(i));
  else
    one(j, ptr);
}

std::string RangeMessage(double v, const FieldRule& r) {
  std::string is = Number(v) + " is out of range: ";
  if (std::isinf(r.max)) return is + "must be at least " + Number(r.min);
  if (std::isinf(r.min)) return is + "must be at most " + Number(r.max);
  return is + "must be " + Number(r.min) + " to " + Number(r.max);
}

bool ParseColor(const std::string& s, glm::vec4& out) {
  if (s.size() != 7 && s.size() != 9) return false;
  if (s[0] != '#') return false;
  auto hex = [&](std::size_t i, float& v) {
    int n = 0;
    for (std::size_t k = i; k < i + 2; ++k) {
      char c = s[k];
      int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      n = n * 16 + d;
    }
    v = static_cast<float>(n) / 255.f;
    return true;
  };
  out.a = 1.f;
  if (!hex(1, out.r) || !hex(3, out.g) || !hex(5, out.b)) return false;
  if (s.size() == 9 && !hex(7, out.a)) return false;
  return true;
}

}  // namespace detail
}  // namespace rb
