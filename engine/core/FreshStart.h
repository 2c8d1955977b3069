#pragma once
// Process-wide state that belongs to one run of the game (counters, bindings, the current
// weapon, event lists, settings changed at run time...) says, beside its definition, how it goes
// back to a fresh start:
//
//   RB_FRESH_START(DestructProgress) { DestructProgress::ResetGlobals(); }
//
// An engine runs every reset when it is destroyed, so the next engine is a new game; the test
// main runs them before and after every test. Resets must not depend on each other's order.
namespace rb {

class FreshStart {
 public:
  using Reset = void (*)();
  // Returns true so a registration can initialise a static.
  static bool Register(const char* name, Reset reset);
  static void ResetAll();
  static int Count();
};

}  // namespace rb

#define RB_FRESH_START(id)                                                                           \
  static void rbFreshStart_##id();                                                                   \
  [[maybe_unused]] static const bool rbFreshStartRegistered_##id =                                   \
      ::rb::FreshStart::Register(#id, &rbFreshStart_##id);                                           \
  static void rbFreshStart_##id()
