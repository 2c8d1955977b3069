/*
 * Holds the parts of field loading and saving that need no template: error reporting, asset and
 * object lookup, event bindings, message texts and colour parsing. The serializers in the header
 * call in here with the JSON pointer of the value at hand. Values are read at once, while object
 * references and bindings are resolved by fixups after the build, when LoadContext::ids is
 * complete. Fail always throws; Report throws only when the context gathers no problems.
 */
#include "engine/assets/Reflect.h"

#include <cstdio>

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/Diagnostics.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/GameObject.h"

namespace rb {

// Returns a reference, so the fallback for a missing context has to be a static.
const std::string& Fields::file() const {
  static const std::string none = "(memory)";
  return ctx_ ? ctx_->file : none;
}

// Relies on visited_, which operator() and MarkVisited fill, so call it after the type's Reflect
// has run. A node that is not an object has no unknown fields.
std::vector<std::string> Fields::Unvisited(const std::set<std::string>& alsoAllowed) const {
  std::vector<std::string> out;
  if (!node_->is_object()) return out;
  for (auto& [k, v] : node_->items())
    if (!visited_.count(k) && !alsoAllowed.count(k)) out.push_back(k);
  return out;
}

// Does nothing while saving. With a problem list in the context every unknown key is recorded;
// without one the first throws.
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

// Prints the limits as whole numbers without an exponent: 300 into an 8-bit unsigned field gives
// "expected an integer from 0 to 255, got 300".
void RangeFail(const Fields& f, const std::string& ptr, long double lo, long double hi, const Json& j) {
  auto whole = [](long double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0Lf", x);
    return std::string(buf);
  };
  f.Fail(ptr, "expected an integer from " + whole(lo) + " to " + whole(hi) + ", got " + j.dump());
}

// A missing file is blamed on the field that refers to it (fromFile, ptr). Errors inside the asset
// keep the file and pointer they were thrown with.
std::shared_ptr<Asset> LoadAssetAny(const std::string& path, const std::string& fromFile, const std::string& ptr) {
  if (!AssetDatabase::Exists(path)) throw AssetError(fromFile, ptr, "missing file \"" + path + "\"");
  try {
    return AssetDatabase::Load(path);
  } catch (const AssetError&) {
    throw;
  }
}

// The cast goes through the caster registered for `key`, so the field's owner need not know the
// full asset type. A null result means the asset is of another kind.
std::shared_ptr<void> CastAsset(const void* key, const std::shared_ptr<Asset>& a, const std::string& path,
                                const Fields& f, const std::string& ptr) {
  TypeRegistry::AssetCaster cast = TypeRegistry::CasterOf(key);
  if (!cast) f.Fail(ptr, "this field's asset kind is not registered (RB_ASSET_KIND)");
  std::shared_ptr<void> p = cast(a);
  if (!p)
    f.Fail(ptr, "asset \"" + path + "\" is a " + a->TypeName() + ", not a " + TypeRegistry::KindName(key));
  return p;
}

// "self" comes first, so an object with that id cannot be reached by it, and ids hides an equal id
// in fallback. ctx.self may be null, so callers must handle a null result.
GameObject* ResolveObjectRef(LoadContext& ctx, const std::string& id, const std::string& ptr) {
  if (id == "self") return ctx.self;
  if (auto it = ctx.ids.find(id); it != ctx.ids.end()) return it->second;
  if (auto it = ctx.fallback.find(id); it != ctx.fallback.end()) return it->second;
  throw AssetError(ctx.file, ptr, "no object with id \"" + id + "\"");
}

// Checks shape only: whether target, component and method exist is left to ResolveBinding. Null
// means no bindings. A left-out target keeps EventBinding's initial value, while component and
// method must be given and not empty.
std::vector<EventBinding> LoadBindings(const Fields& f, const Json& j, const std::string& ptr) {
  std::vector<EventBinding> out;
  if (j.is_null()) return out;
  if (!j.is_array()) TypeFail(f, ptr, "an array of event bindings");
  for (std::size_t i = 0; i < j.size(); ++i) {
    const std::string at = ptr + "/" + std::to_string(i);
    const Json& b = j[i];
    if (!b.is_object()) TypeFail(f, at, "an event binding {\"target\", \"component\", \"method\"}");
    EventBinding e;
    for (auto& [k, v] : b.items()) {
      std::string* slot = k == "target" ? &e.target : k == "component" ? &e.component : k == "method" ? &e.method : nullptr;
      if (!slot) f.Fail(at + "/" + k, "unknown field");
      if (!v.is_string()) TypeFail(f, at + "/" + k, "a string");
      *slot = v.get<std::string>();
    }
    if (e.component.empty()) f.Fail(at + "/component", "required field is missing");
    if (e.method.empty()) f.Fail(at + "/method", "required field is missing");
    out.push_back(std::move(e));
  }
  return out;
}

// No bindings are saved as null, which LoadBindings reads back as an empty list.
Json SaveBindings(const std::vector<EventBinding>& bindings, const std::vector<Ref<GameObject>>& targets) {
  if (bindings.empty()) return Json();
  Json a = Json::array();
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    const EventBinding& b = bindings[i];
    std::string target = b.target;
    // targets runs parallel to bindings but may be shorter if they were not resolved. Without a
    // live target the authored id is kept; "self" is kept so that a copy calls its own object.
    if (target != "self" && i < targets.size())
      if (const GameObject* g = targets[i].Get()) target = IdOf(g);
    a.push_back({{"target", target}, {"component", b.component}, {"method", b.method}});
  }
  return a;
}

// The returned call holds a Ref, not a raw pointer, so it does nothing once its target is gone.
// `resolved` receives the object for SaveBindings.
std::function<void()> ResolveBinding(LoadContext& ctx, GameObject* self, const EventBinding& b, const std::string& ptr,
                                     Ref<GameObject>& resolved) {
  GameObject* g = b.target == "self" && self ? self : ResolveObjectRef(ctx, b.target, ptr + "/target");
  if (!g) throw AssetError(ctx.file, ptr + "/target", "no object to call");
  Ref<GameObject> obj(g);
  resolved = obj;
  // "GameObject" is not looked up among the components; its three methods are handled here.
  if (b.component == "GameObject") {
    if (b.method == "Activate") return [obj] { if (GameObject* o = obj.Get()) o->SetActive(true); };
    if (b.method == "Deactivate") return [obj] { if (GameObject* o = obj.Get()) o->SetActive(false); };
    if (b.method == "Destroy") return [obj] { if (GameObject* o = obj.Get()) Destroy(o); };
    throw AssetError(ctx.file, ptr + "/method",
                     "GameObject has no method \"" + b.method + "\" (has Activate, Deactivate, Destroy)");
  }
  Component* target = nullptr;
  // The type name must match exactly, and the first of several matching components is taken.
  for (auto& c : g->components())
    if (!target && b.component == c->TypeName()) target = c.get();
  if (!target)
    throw AssetError(ctx.file, ptr + "/component", "object \"" + g->name + "\" has no " + b.component);
  TypeRegistry::Method m = TypeRegistry::FindMethod(b.component, b.method);
  if (!m) {
    // Lists the callable methods for the author: Open and Close give "(has Open, Close)", none
    // gives "to call".
    std::string has;
    for (const auto& n : TypeRegistry::MethodNames(b.component)) has += (has.empty() ? "" : ", ") + n;
    throw AssetError(ctx.file, ptr + "/method",
                     b.component + " has no method \"" + b.method + "\"" + (has.empty() ? std::string(" to call") : " (has " + has + ")"));
  }
  Ref<Component> ref(target);
  return [ref, m] {
    // A component being destroyed may still be reachable through its Ref, so that is checked as
    // well.
    if (Component* c = ref.Get(); c && !c->IsDestroying()) m(*c);
  };
}

std::string IdOf(const GameObject* obj) { return obj ? obj->name : std::string(); }

namespace {
// Six significant digits hide float rounding: 0.1f widened to double still prints as "0.1".
std::string Number(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.6g", v);
  return b;
}
}  // namespace

// For 5 with the names Low and High: "5 is not one of the values (0 Low, 1 High)".
std::string EnumRangeMessage(long long n, const std::vector<std::string>& names) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i)
    list += (i ? ", " : "") + std::to_string(i) + " " + names[i];
  return std::to_string(n) + " is not one of the values (" + list + ")";
}

void CheckNames(const Fields& f, const Json& j, const char* kind, const std::string& ptr) {
  auto one = [&](const Json& v, const std::string& at) {
    // A whole number is checked by its decimal text, so index 3 is looked up as "3". Empty strings
    // and other types are skipped.
    std::string name = v.is_string() ? v.get<std::string>() : v.is_number_integer() ? v.dump() : std::string();
    if (name.empty()) return;
    if (std::string problem = Diagnostics::CheckName(kind, name); !problem.empty()) f.Report(at, problem);
  };
  if (j.is_array())
    for (std::size_t i = 0; i < j.size(); ++i) one(j[i], ptr + "/" + std::to_string(i));
  else
    one(j, ptr);
}

// An infinite bound marks a one-sided rule: -2 under AtLeast(0) gives "-2 is out of range: must be
// at least 0".
std::string RangeMessage(double v, const FieldRule& r) {
  std::string is = Number(v) + " is out of range: ";
  if (std::isinf(r.max)) return is + "must be at least " + Number(r.min);
  if (std::isinf(r.min)) return is + "must be at most " + Number(r.max);
  return is + "must be " + Number(r.min) + " to " + Number(r.max);
}

// "#FF8000" gives r 1, g 128/255 (about 0.502), b 0 and a 1. Digits may be upper or lower case.
// When this returns false, `out` may be partly written and must not be used.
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
  // Opaque unless the nine-character form supplies its own alpha below.
  out.a = 1.f;
  if (!hex(1, out.r) || !hex(3, out.g) || !hex(5, out.b)) return false;
  if (s.size() == 9 && !hex(7, out.a)) return false;
  return true;
}

}  // namespace detail
}  // namespace rb
