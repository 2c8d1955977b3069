#include "engine/assets/Reflect.h"

#include <cstdio>

#include "engine/assets/AssetDatabase.h"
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
  auto u = Unvisited(alsoAllowed);
  if (!u.empty()) Fail(pointer_ + "/" + u.front(), "unknown field");
}

void Fields::Fail(const std::string& sub, const std::string& what) const { throw AssetError(file(), sub, what); }

namespace detail {

void TypeFail(const Fields& f, const std::string& ptr, const char* expected) {
  f.Fail(ptr, std::string("expected ") + expected);
}

void RangeFail(const Fields& f, const std::string& ptr, long double lo, long double hi, const Json& j) {
  auto whole = [](long double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0Lf", x);
    return std::string(buf);
  };
  f.Fail(ptr, "expected an integer from " + whole(lo) + " to " + whole(hi) + ", got " + j.dump());
}

std::shared_ptr<Asset> LoadAssetAny(const std::string& path, const std::string& fromFile, const std::string& ptr) {
  if (!AssetDatabase::Exists(path)) throw AssetError(fromFile, ptr, "missing file \"" + path + "\"");
  try {
    return AssetDatabase::Load(path);
  } catch (const AssetError&) {
    throw;
  }
}

GameObject* ResolveObjectRef(LoadContext& ctx, const std::string& id, const std::string& ptr) {
  if (id == "self") return ctx.self;
  if (auto it = ctx.ids.find(id); it != ctx.ids.end()) return it->second;
  if (auto it = ctx.fallback.find(id); it != ctx.fallback.end()) return it->second;
  throw AssetError(ctx.file, ptr, "no object with id \"" + id + "\"");
}

std::string IdOf(const GameObject* obj) { return obj ? obj->name : std::string(); }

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
