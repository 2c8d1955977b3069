#pragma once
// The red dot on a menu button that says something can be claimed. The states are kept per
// kind (quests, achievements) in NotifyEvents; a dot shows when any kind within its flags is
// set, and refreshes whenever it is shown and whenever a kind of its own changes.
#include <map>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace rb {

enum class NotifyEventType : int { None = 0, Quest = 1, Achievement = 2 };

class NotifyDot : public Component {
 public:
  static inline std::map<NotifyEventType, bool> NotifyEvents{{NotifyEventType::Quest, false},
                                                             {NotifyEventType::Achievement, false}};
  static inline Event<NotifyEventType> OnQuestCountUpdate;

  // Authored: the kinds this dot shows (bit flags of NotifyEventType) and the dot itself.
  int notifyEventType = static_cast<int>(NotifyEventType::Quest);
  Ref<GameObject> dot;

  void Reflect(Fields& f) override;
  void OnEnable() override;
  void OnDisable() override;

  static void SetNotifyEvent(NotifyEventType type, bool state);
  static bool State(NotifyEventType type);
  // Any kind set at all.
  static bool IsAnythingCanBeClaimed();
  // Whether a dot with these flags shows now.
  static bool ShowsFor(int flags);

  bool visible() const { return visible_; }

 private:
  void OnUpdate(NotifyEventType type);
  void Refresh();
  bool visible_ = false;
};

}  // namespace rb
