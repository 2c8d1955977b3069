#pragma once
// Reflection of authored fields. A type lists its fields once:
//
//   void Reflect(Fields& f) override { f("strength", strength); f("impactSize", impactSize); }
//
// and the same list loads from JSON, saves to JSON (copies, debugging) and validates. Loading
// errors name the file and the JSON pointer. Include this header only in .cpp files.
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/assets/Asset.h"
#include "engine/assets/AssetError.h"
#include "engine/core/AuthoredEvent.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace rb {

using Json = nlohmann::json;
class GameObject;
class Component;
class Transform;

// Resolves object references ("id" of an object in the same scene or template) after a build.
struct LoadContext {
  std::string file;
  // Deferred reference fixups, run once all objects of the build exist.
  std::vector<std::function<void()>> fixups;
  std::map<std::string, GameObject*> ids;
  std::map<std::string, GameObject*> fallback;  // copies: objects outside the copied tree
  GameObject* self = nullptr;  // object whose component is loading ("self" references)
  // When set, problems are gathered here and the load goes on with the next field, component or
  // object, so one pass names every problem of a file; the loader throws them all at the end.
  std::vector<AssetProblem>* problems = nullptr;

  // Runs fn; with `problems` set, an AssetError it throws is recorded instead.
  template <class F>
  void Collect(F&& fn) {
    if (!problems) {
      fn();
      return;
    }
    try {
      fn();
    } catch (const AssetError& e) {
      problems->insert(problems->end(), e.problems().begin(), e.problems().end());
    }
  }
  // Throws the gathered problems, if any.
  void ThrowProblems() const {
    if (problems && !problems->empty()) throw AssetError(*problems);
  }
};

// What an authored value must satisfy beyond its type, given after the member:
//   f("fireDelay", fireDelay, AtLeast(0)); f("bullet", bullet, Required());
//   f("VoxelPoolSize", VoxelPoolSize, InRange(1, 20000));
// Ranges apply to numbers (and each number of a vector or list); Required to asset and object
// references, strings and lists, which must then be given and not empty.
struct FieldRule {
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  bool required = false;
  const char* names = nullptr;  // the value names something of this kind (see NameOf)
};
inline FieldRule AtLeast(double v) {
  FieldRule r;
  r.min = v;
  return r;
}
inline FieldRule InRange(double lo, double hi) {
  FieldRule r;
  r.min = lo;
  r.max = hi;
  return r;
}
inline FieldRule Required() {
  FieldRule r;
  r.required = true;
  return r;
}
// The value (a text, a number, or a list of them) names a thing another file defines: "sound",
// "scene", "layer". Checked against the names a checker installed (Diagnostics::SetKnownNames).
inline FieldRule NameOf(const char* kind) {
  FieldRule r;
  r.names = kind;
  return r;
}

class Fields {
 public:
  enum class Mode { Load, Save };

  Fields(Mode mode, Json& node, LoadContext* ctx, std::string pointer)
      : mode_(mode), node_(&node), ctx_(ctx), pointer_(std::move(pointer)) {}

  Mode mode() const { return mode_; }
  bool loading() const { return mode_ == Mode::Load; }
  const std::string& pointer() const { return pointer_; }
  LoadContext* context() const { return ctx_; }
  Json& node() { return *node_; }
  const std::string& file() const;

  template <class T>
  Fields& operator()(const char* name, T& value);
  template <class T>
  Fields& operator()(const char* name, T& value, const FieldRule& rule);
  // For fields a type reads from node() by hand.
  void MarkVisited(const std::string& name) { visited_.insert(name); }

  // Keys of the JSON object this Fields did not visit (unknown fields).
  std::vector<std::string> Unvisited(const std::set<std::string>& alsoAllowed = {}) const;
  // Throws for the first unknown field.
  void CheckUnknown(const std::set<std::string>& alsoAllowed = {}) const;

  [[noreturn]] void Fail(const std::string& subPointer, const std::string& what) const;
  // Like Fail, but a load that gathers problems records it and goes on.
  void Report(const std::string& subPointer, const std::string& what) const;

 private:
  Mode mode_;
  Json* node_;
  LoadContext* ctx_;
  std::string pointer_;
  std::set<std::string> visited_;
};

// --- serialisers -----------------------------------------------------------------------------

template <class T, class = void>
struct HasReflect : std::false_type {};
template <class T>
struct HasReflect<T, std::void_t<decltype(std::declval<T&>().Reflect(std::declval<Fields&>()))>> : std::true_type {};

// Optional names for an enum: define `const std::vector<std::string>& EnumNames(MyEnum*)` next
// to it and JSON may use the names as well as the numbers.
template <class T, class = void>
struct HasEnumNames : std::false_type {};
template <class T>
struct HasEnumNames<T, std::void_t<decltype(EnumNames(static_cast<T*>(nullptr)))>> : std::true_type {};

template <class T>
struct Serializer;

namespace detail {
[[noreturn]] void TypeFail(const Fields& f, const std::string& ptr, const char* expected);
std::shared_ptr<Asset> LoadAssetAny(const std::string& path, const std::string& fromFile, const std::string& ptr);
// The asset as the kind `key` (see TypeRegistry), or a failure naming both kinds.
std::shared_ptr<void> CastAsset(const void* key, const std::shared_ptr<Asset>& a, const std::string& path,
                                const Fields& f, const std::string& ptr);
GameObject* ResolveObjectRef(LoadContext& ctx, const std::string& id, const std::string& ptr);
// The authored bindings of an event, checked for shape; and one binding resolved to its call.
std::vector<EventBinding> LoadBindings(const Fields& f, const Json& j, const std::string& ptr);
// Saved with the objects they resolved to, by name, as object references are.
Json SaveBindings(const std::vector<EventBinding>& bindings, const std::vector<Ref<GameObject>>& targets);
std::function<void()> ResolveBinding(LoadContext& ctx, GameObject* self, const EventBinding& b, const std::string& ptr,
                                     Ref<GameObject>& resolved);
std::string IdOf(const GameObject* obj);
bool ParseColor(const std::string& s, glm::vec4& out);
std::string EnumRangeMessage(long long n, const std::vector<std::string>& names);
std::string RangeMessage(double v, const FieldRule& rule);
// Reports the authored names of a kind that its list does not have.
void CheckNames(const Fields& f, const Json& authored, const char* kind, const std::string& ptr);

// Range checks of one loaded value; false with the offending number in `bad`.
template <class T>
bool InRule(const T& v, const FieldRule& r, double& bad) {
  if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
    double d = static_cast<double>(v);
    if (d < r.min || d > r.max || std::isnan(d)) {
      bad = d;
      return false;
    }
    return true;
  } else if constexpr (requires { v.length(); v[0]; }) {  // glm vectors
    for (int i = 0; i < static_cast<int>(v.length()); ++i)
      if (!InRule(v[i], r, bad)) return false;
    return true;
  } else if constexpr (requires { v.begin(); v.end(); typename T::value_type; } && !std::is_same_v<T, std::string>) {
    for (const auto& e : v)
      if (!InRule(e, r, bad)) return false;
    return true;
  } else {
    return true;
  }
}
// A required value is there: a reference that points somewhere, a text or list with something in it.
template <class T>
bool Given(const T& v) {
  if constexpr (requires { v.path; v.ptr; }) return v.ptr != nullptr;  // AssetRef
  else if constexpr (requires { v.Get(); }) return v.Get() != nullptr;  // Ref
  else if constexpr (requires { v.empty(); }) return !v.empty();
  else return true;
}

template <class T>
void LoadValue(Fields& f, const Json& j, T& v, const std::string& ptr);
template <class T>
Json SaveValue(Fields& f, const T& v);

[[noreturn]] void RangeFail(const Fields& f, const std::string& ptr, long double lo, long double hi, const Json& j);

// A whole number that fits T; anything else (3e9 or 4294967297 into an int, a fraction, a float
// beyond the range of long long) is an error naming the field, never a truncated value.
template <class T>
void LoadInteger(Fields& f, const Json& j, T& v, const std::string& ptr) {
  using L = std::numeric_limits<T>;
  if (j.is_number_unsigned()) {
    auto u = j.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(L::max())) RangeFail(f, ptr, L::min(), L::max(), j);
    v = static_cast<T>(u);
  } else if (j.is_number_integer()) {
    auto i = j.get<std::int64_t>();
    bool fits = false;
    if constexpr (std::is_signed_v<T>)
      fits = i >= static_cast<std::int64_t>(L::min()) && i <= static_cast<std::int64_t>(L::max());
    else
      fits = i >= 0 && static_cast<std::uint64_t>(i) <= static_cast<std::uint64_t>(L::max());
    if (!fits) RangeFail(f, ptr, L::min(), L::max(), j);
    v = static_cast<T>(i);
  } else if (j.is_number_float()) {
    double d = j.get<double>();
    if (d != std::trunc(d)) TypeFail(f, ptr, "an integer");
    // [-2^digits, 2^digits) for signed types, [0, 2^digits) for unsigned ones: exact in a double.
    double hi = std::ldexp(1.0, L::digits), lo = std::is_signed_v<T> ? -hi : 0.0;
    if (!(d >= lo && d < hi)) RangeFail(f, ptr, L::min(), L::max(), j);
    v = static_cast<T>(d);
  } else {
    TypeFail(f, ptr, "an integer");
  }
}

// Numbers, bools, strings, enums.
template <class T>
void LoadScalar(Fields& f, const Json& j, T& v, const std::string& ptr) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) TypeFail(f, ptr, "a boolean");
    v = j.get<bool>();
  } else if constexpr (std::is_enum_v<T>) {
    if (j.is_number_integer()) {
      using U = std::underlying_type_t<T>;
      U u{};
      LoadInteger(f, j, u, ptr);  // no number past the enum's own type
      if constexpr (HasEnumNames<T>::value) {
        // Named enums count from 0: a number must be one of the names' values.
        const auto& names = EnumNames(static_cast<T*>(nullptr));
        long long n = static_cast<long long>(u);
        if (n < 0 || n >= static_cast<long long>(names.size())) f.Fail(ptr, EnumRangeMessage(n, names));
      }
      v = static_cast<T>(u);
      return;
    }
    if constexpr (HasEnumNames<T>::value) {
      if (j.is_string()) {
        const auto& names = EnumNames(static_cast<T*>(nullptr));
        for (std::size_t i = 0; i < names.size(); ++i)
          if (names[i] == j.get<std::string>()) {
            v = static_cast<T>(i);
            return;
          }
        f.Fail(ptr, "unknown value \"" + j.get<std::string>() + "\"");
      }
    }
    TypeFail(f, ptr, "an enum value");
  } else if constexpr (std::is_integral_v<T>) {
    LoadInteger(f, j, v, ptr);
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!j.is_number()) TypeFail(f, ptr, "a number");
    double d = j.get<double>();
    // A double beyond the field's range has no value there (and converting it is undefined).
    if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<T>::max())))
      f.Fail(ptr, "number " + j.dump() + " is out of range");
    v = static_cast<T>(d);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!j.is_string()) TypeFail(f, ptr, "a string");
    v = j.get<std::string>();
  }
}
}  // namespace detail

template <class T>
struct Serializer {
  static void Load(Fields& f, const Json& j, T& v, const std::string& ptr) {
    if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string>) {
      detail::LoadScalar(f, j, v, ptr);
    } else if constexpr (HasReflect<T>::value) {
      if (!j.is_object()) detail::TypeFail(f, ptr, "an object");
      Json copy = j;
      Fields sub(Fields::Mode::Load, copy, f.context(), ptr);
      v.Reflect(sub);
      sub.CheckUnknown();
    } else {
      static_assert(sizeof(T) == 0, "no serializer for this field type");
    }
  }
  static Json Save(Fields& f, const T& v) {
    if constexpr (std::is_enum_v<T>) {
      return static_cast<long long>(v);
    } else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
      return v;
    } else if constexpr (HasReflect<T>::value) {
      Json out = Json::object();
      Fields sub(Fields::Mode::Save, out, f.context(), f.pointer());
      const_cast<T&>(v).Reflect(sub);
      return out;
    } else {
      static_assert(sizeof(T) == 0, "no serializer for this field type");
    }
  }
};

template <glm::length_t N, class T, glm::qualifier Q>
struct Serializer<glm::vec<N, T, Q>> {
  using V = glm::vec<N, T, Q>;
  static void Load(Fields& f, const Json& j, V& v, const std::string& ptr) {
    if constexpr (N == 4 && std::is_floating_point_v<T>) {
      if (j.is_string()) {  // colours may be written "#RRGGBB" or "#RRGGBBAA"
        glm::vec4 c;
        if (!detail::ParseColor(j.get<std::string>(), c)) f.Fail(ptr, "expected a colour \"#RRGGBB[AA]\"");
        v = V(c);
        return;
      }
    }
    if (j.is_number() && N > 1) {  // a single number fills every component
      T s{};
      detail::LoadScalar(f, j, s, ptr);
      v = V(s);
      return;
    }
    if (!j.is_array() || j.size() != static_cast<std::size_t>(N))
      f.Fail(ptr, "expected an array of " + std::to_string(N) + " numbers");
    for (glm::length_t i = 0; i < N; ++i)
      detail::LoadScalar(f, j[static_cast<std::size_t>(i)], v[i], ptr + "/" + std::to_string(i));
  }
  static Json Save(Fields&, const V& v) {
    Json a = Json::array();
    for (glm::length_t i = 0; i < N; ++i) a.push_back(v[i]);
    return a;
  }
};

// Rotations are written as Euler angles in degrees [x, y, z] or as a quaternion [x, y, z, w].
template <>
struct Serializer<glm::quat> {
  static void Load(Fields& f, const Json& j, glm::quat& q, const std::string& ptr) {
    if (j.is_array() && j.size() == 3) {
      glm::vec3 e;
      Serializer<glm::vec3>::Load(f, j, e, ptr);
      q = EulerToQuat(e);
    } else if (j.is_array() && j.size() == 4) {
      glm::vec4 v;
      Serializer<glm::vec4>::Load(f, j, v, ptr);
      q = glm::normalize(glm::quat(v.w, v.x, v.y, v.z));
    } else {
      f.Fail(ptr, "expected Euler angles [x, y, z] or a quaternion [x, y, z, w]");
    }
  }
  static Json Save(Fields&, const glm::quat& q) { return Json::array({q.x, q.y, q.z, q.w}); }
};

template <class T, class A>
struct Serializer<std::vector<T, A>> {
  static void Load(Fields& f, const Json& j, std::vector<T, A>& v, const std::string& ptr) {
    if (!j.is_array()) detail::TypeFail(f, ptr, "an array");
    v.clear();
    v.resize(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
      if constexpr (std::is_same_v<T, bool>) {
        bool b = false;
        Serializer<bool>::Load(f, j[i], b, ptr + "/" + std::to_string(i));
        v[i] = b;
      } else {
        Serializer<T>::Load(f, j[i], v[i], ptr + "/" + std::to_string(i));
      }
    }
  }
  static Json Save(Fields& f, const std::vector<T, A>& v) {
    Json a = Json::array();
    for (std::size_t i = 0; i < v.size(); ++i) {
      if constexpr (std::is_same_v<T, bool>)
        a.push_back(static_cast<bool>(v[i]));
      else
        a.push_back(Serializer<T>::Save(f, v[i]));
    }
    return a;
  }
};

template <class T, std::size_t N>
struct Serializer<std::array<T, N>> {
  static void Load(Fields& f, const Json& j, std::array<T, N>& v, const std::string& ptr) {
    if (!j.is_array() || j.size() != N) f.Fail(ptr, "expected an array of " + std::to_string(N));
    for (std::size_t i = 0; i < N; ++i) Serializer<T>::Load(f, j[i], v[i], ptr + "/" + std::to_string(i));
  }
  static Json Save(Fields& f, const std::array<T, N>& v) {
    Json a = Json::array();
    for (auto& e : v) a.push_back(Serializer<T>::Save(f, e));
    return a;
  }
};

template <class T>
struct Serializer<std::map<std::string, T>> {
  static void Load(Fields& f, const Json& j, std::map<std::string, T>& m, const std::string& ptr) {
    if (!j.is_object()) detail::TypeFail(f, ptr, "an object");
    m.clear();
    for (auto& [k, val] : j.items()) Serializer<T>::Load(f, val, m[k], ptr + "/" + k);
  }
  static Json Save(Fields& f, const std::map<std::string, T>& m) {
    Json o = Json::object();
    for (auto& [k, val] : m) o[k] = Serializer<T>::Save(f, val);
    return o;
  }
};

// Shared assets by path.
template <class T>
struct Serializer<AssetRef<T>> {
  static void Load(Fields& f, const Json& j, AssetRef<T>& r, const std::string& ptr) {
    if (j.is_null()) {
      r = {};
      return;
    }
    if (!j.is_string()) detail::TypeFail(f, ptr, "an asset path");
    r.path = j.get<std::string>();
    // Checked through T's registered kind: the owner of the field may know T by name only.
    std::shared_ptr<void> p = detail::CastAsset(&kAssetKind<T>, detail::LoadAssetAny(r.path, f.file(), ptr), r.path, f, ptr);
    r.ptr = std::shared_ptr<T>(p, static_cast<T*>(p.get()));
  }
  static Json Save(Fields&, const AssetRef<T>& r) { return r.path.empty() ? Json() : Json(r.path); }
};

// Object references: the "id" of an object of the same scene or template ("self" is the owner).
// A Ref to a component type finds that component on the referenced object.
template <class T>
struct Serializer<Ref<T>> {
  static void Load(Fields& f, const Json& j, Ref<T>& r, const std::string& ptr) {
    if (j.is_null()) {
      r = nullptr;
      return;
    }
    if (!j.is_string()) detail::TypeFail(f, ptr, "an object id");
    LoadContext* ctx = f.context();
    if (!ctx) f.Fail(ptr, "object references are allowed only in scenes and templates");
    std::string id = j.get<std::string>();
    Ref<T>* target = &r;
    // "self" is the object loading now; fixups run after the whole tree is built.
    GameObject* self = ctx->self;
    ctx->fixups.push_back([ctx, id, ptr, target, self] {
      GameObject* g = id == "self" && self ? self : detail::ResolveObjectRef(*ctx, id, ptr);
      *target = Ref<T>(Pick(g, *ctx, ptr));
    });
  }
  static Json Save(Fields&, const Ref<T>& r) {
    T* p = r.Get();
    if (!p) return Json();
    return detail::IdOf(ObjectOf(p));
  }
  static T* Pick(GameObject* g, LoadContext& ctx, const std::string& ptr);
  static const GameObject* ObjectOf(const T* p);
};

// Events bound to component methods by name (see AuthoredEvent).
template <class... Args>
struct Serializer<AuthoredEvent<Args...>> {
  static void Load(Fields& f, const Json& j, AuthoredEvent<Args...>& e, const std::string& ptr) {
    LoadContext* ctx = f.context();
    if (!ctx) f.Fail(ptr, "event bindings are allowed only in scenes and templates");
    e.bindings = detail::LoadBindings(f, j, ptr);
    for (auto h : e.bound) e.Remove(h);
    e.bound.clear();
    e.targets.clear();
    GameObject* self = ctx->self;
    AuthoredEvent<Args...>* target = &e;
    ctx->fixups.push_back([ctx, self, target, ptr] {
      for (std::size_t i = 0; i < target->bindings.size(); ++i) {
        Ref<GameObject> resolved;
        std::function<void()> call =
            detail::ResolveBinding(*ctx, self, target->bindings[i], ptr + "/" + std::to_string(i), resolved);
        target->bound.push_back(target->Add([call](Args...) { call(); }));
        target->targets.push_back(resolved);
      }
    });
  }
  static Json Save(Fields&, const AuthoredEvent<Args...>& e) { return detail::SaveBindings(e.bindings, e.targets); }
};

template <class T>
Fields& Fields::operator()(const char* name, T& value) {
  visited_.insert(name);
  if (mode_ == Mode::Load) {
    auto it = node_->find(name);
    if (it != node_->end()) {
      if (ctx_)
        ctx_->Collect([&] { Serializer<T>::Load(*this, *it, value, pointer_ + "/" + name); });
      else
        Serializer<T>::Load(*this, *it, value, pointer_ + "/" + name);
    }
  } else {
    (*node_)[name] = Serializer<T>::Save(*this, value);
  }
  return *this;
}

template <class T>
Fields& Fields::operator()(const char* name, T& value, const FieldRule& rule) {
  (*this)(name, value);
  if (mode_ != Mode::Load) return *this;
  const std::string ptr = pointer_ + "/" + name;
  auto it = node_->find(name);
  bool authored = it != node_->end() && !it->is_null();
  if (rule.required) {
    // Object references resolve once the whole tree is built; an authored id is enough here
    // (a dangling one is reported by its own check).
    bool there = requires { value.Get(); } ? (authored || detail::Given(value)) : detail::Given(value);
    if (!there) Report(ptr, authored ? "must not be empty" : "required field is missing");
  }
  double bad = 0;
  if (authored && !detail::InRule(value, rule, bad)) Report(ptr, detail::RangeMessage(bad, rule));
  if (authored && rule.names) detail::CheckNames(*this, *it, rule.names, ptr);
  return *this;
}

}  // namespace rb

// Ref<T> picking needs the full GameObject.
#include "engine/core/GameObject.h"

namespace rb {
template <class T>
T* Serializer<Ref<T>>::Pick(GameObject* g, LoadContext& ctx, const std::string& ptr) {
  if (!g) return nullptr;
  if constexpr (std::is_same_v<T, GameObject>) {
    return g;
  } else if constexpr (std::is_same_v<T, Transform>) {
    return &g->transform();
  } else {
    T* c = g->GetComponent<T>();
    if (!c) throw AssetError(ctx.file, ptr, "object \"" + g->name + "\" has no component of the referenced type");
    return c;
  }
}
template <class T>
const GameObject* Serializer<Ref<T>>::ObjectOf(const T* p) {
  if constexpr (std::is_same_v<T, GameObject>)
    return p;
  else
    return &p->gameObject();
}
}  // namespace rb
