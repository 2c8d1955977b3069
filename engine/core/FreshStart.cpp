#include "engine/core/FreshStart.h"

#include <vector>

namespace rb {
namespace {
struct Entry {
  const char* name;
  FreshStart::Reset reset;
};
// A function-local list: registrations run during static initialisation, in any order of files.
std::vector<Entry>& Entries() {
  static std::vector<Entry> entries;
  return entries;
}
}  // namespace

bool FreshStart::Register(const char* name, Reset reset) {
  Entries().push_back({name, reset});
  return true;
}

void FreshStart::ResetAll() {
  for (const Entry& e : Entries()) e.reset();
}

int FreshStart::Count() { return static_cast<int>(Entries().size()); }

}  // namespace rb
