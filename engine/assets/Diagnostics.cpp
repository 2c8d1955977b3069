/*
 * Sends each authoring problem to the current sink, or to the log as a warning when no sink is
 * set, and keeps the name lists that CheckName looks up by kind. The sink and the lists are
 * process-wide statics built on first use, so a checker must install its own before loading
 * starts.
 */
#include "engine/assets/Diagnostics.h"

#include <map>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace rb::Diagnostics {
namespace {
Sink& Current() {
  static Sink sink;
  return sink;
}
}  // namespace

void Report(const Component& c, const std::string& field, const std::string& message) {
  std::string where = c.authoredPointer();
  if (!field.empty()) where += "/" + field;
  std::string text = message;
  if (c.authoredFile().empty()) {
    // Made in code: the object and type are all there is to name.
    text = std::string(c.TypeName()) + " on '" + c.gameObject().name + "': " + message;
    where = field;
  }
  Report(c.authoredFile().empty() ? std::string("(no file)") : c.authoredFile(), where, text);
}

void Report(const std::string& file, const std::string& where, const std::string& message) {
  AssetProblem p{file, where, message};
  if (Current())
    Current()(p);
  else
    Log::Warning(p.Line());
}

namespace {
struct List {
  std::string source;
  KnownNames known;
};
std::map<std::string, List>& Lists() {
  static std::map<std::string, List> m;
  return m;
}
}  // namespace

// A second call for a kind replaces its list; an empty `known` removes it, after which every name
// of that kind passes.
void SetKnownNames(const std::string& kind, const std::string& source, KnownNames known) {
  if (known)
    Lists()[kind] = {source, std::move(known)};
  else
    Lists().erase(kind);
}
std::string CheckName(const std::string& kind, const std::string& name) {
  auto it = Lists().find(kind);
  if (it == Lists().end() || it->second.known(name)) return {};
  return "no " + kind + " \"" + name + "\" in " + it->second.source;
}
void ClearKnownNames() { Lists().clear(); }

// The old sink is saved before it is overwritten and put back on destruction, so nested scopes
// must end in reverse order.
ScopedSink::ScopedSink(Sink sink) : previous_(std::move(Current())) { Current() = std::move(sink); }
ScopedSink::~ScopedSink() { Current() = std::move(previous_); }

}  // namespace rb::Diagnostics
