#pragma once
// Authoring problems that components and assets find in their values once loaded: a value they
// correct, a partner component that is missing, a name that means nothing. Each report names
// the file and the JSON pointer of the value. The game logs them as warnings; a checker
// (assetcheck) installs a sink and gets them as records instead.
#include <functional>
#include <string>

#include "engine/assets/AssetError.h"

namespace rb {

class Component;

namespace Diagnostics {

// A problem with a component's authored field (`field` may be empty: the component itself).
void Report(const Component& c, const std::string& field, const std::string& message);
// A problem at a place in a file.
void Report(const std::string& file, const std::string& where, const std::string& message);

// Names one file uses and another defines: a sound (the generated sound list), a scene (the
// build list: a name or an index), a layer (the layer asset). A checker installs the names a
// kind knows; loading then reports an authored name that is not among them (see NameOf in
// Reflect.h). Without a list for a kind every name passes.
using KnownNames = std::function<bool(const std::string& name)>;
// `source` names where the list comes from, for the message.
void SetKnownNames(const std::string& kind, const std::string& source, KnownNames known);
// Empty when the name is fine (or the kind has no list), else the problem:
// "no sound \"Boom\" in sounds/sounds.json".
std::string CheckName(const std::string& kind, const std::string& name);
void ClearKnownNames();

using Sink = std::function<void(const AssetProblem&)>;
// While one lives, reports go to its sink instead of the log (the newest sink wins).
class ScopedSink {
 public:
  explicit ScopedSink(Sink sink);
  ~ScopedSink();
  ScopedSink(const ScopedSink&) = delete;
  ScopedSink& operator=(const ScopedSink&) = delete;

 private:
  Sink previous_;
};

}  // namespace Diagnostics
}  // namespace rb
