/*
 * Keeps one shared flag per kind of claimable thing and shows or hides dots to match.
 * SetNotifyEvent stores the flag and then raises the event; enabled dots whose kinds are concerned
 * recompute their visibility from the shared flags.
 */
#include "game/quests/NotifyDot.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/core/FreshStart.h"
#include "engine/core/GameObject.h"

namespace rb {

RB_COMPONENT(NotifyDot);

RB_FRESH_START(NotifyDot) {
  NotifyDot::NotifyEvents = {{NotifyEventType::Quest, false}, {NotifyEventType::Achievement, false}};
  NotifyDot::OnQuestCountUpdate.Clear();
}

void NotifyDot::Reflect(Fields& f) {
  f("notifyEventType", notifyEventType);
  f("dot", dot);
}

void NotifyDot::SetNotifyEvent(NotifyEventType type, bool state) {
  NotifyEvents[type] = state;
  // Raised after the store, since listeners read the map and not the event for the new state.
  OnQuestCountUpdate.Raise(type);
}

bool NotifyDot::State(NotifyEventType type) {
  auto it = NotifyEvents.find(type);
  return it != NotifyEvents.end() && it->second;
}

bool NotifyDot::IsAnythingCanBeClaimed() {
  for (const auto& [type, on] : NotifyEvents)
    if (type != NotifyEventType::None && on) return true;
  return false;
}

bool NotifyDot::ShowsFor(int flags) {
  for (const auto& [type, on] : NotifyEvents) {
    const int bit = static_cast<int>(type);
    if (bit != 0 && (flags & bit) == bit && on) return true;
  }
  return false;
}

void NotifyDot::OnEnable() {
  OnQuestCountUpdate.Add(this, &NotifyDot::OnUpdate);
  // Catches up on changes missed while the dot was disabled and not listening.
  Refresh();
}

void NotifyDot::OnDisable() { OnQuestCountUpdate.Remove(this, &NotifyDot::OnUpdate); }

// With flags of 1 (Quest), an Achievement event gives 2 & ~1 = 2 and is ignored.
void NotifyDot::OnUpdate(NotifyEventType type) {
  // Only kinds of this dot's own change it.
  if ((static_cast<int>(type) & ~notifyEventType) != 0) return;
  Refresh();
}

void NotifyDot::Refresh() {
  visible_ = ShowsFor(notifyEventType);
  if (GameObject* d = dot.Get()) d->SetActive(visible_);
}

}  // namespace rb
