#include "engine/assets/Diagnostics.h"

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

ScopedSink::ScopedSink(Sink sink) : previous_(std::move(Current())) { Current() = std::move(sink); }
ScopedSink::~ScopedSink() { Current() = std::move(previous_); }

}  // namespace rb::Diagnostics
