#pragma once
// An on-screen balance counter: shows the wallet's balance of one currency once the wallet is
// loaded and rolls the number to each new value (0.5 s when it falls, 1.2 s when it rises).
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "engine/tween/Tween.h"
#include "game/economy/Currency.h"

namespace rb {

namespace ui {
class Text;
}

class CurrencyStream : public Component {
 public:
  Currency currency = Currency::Coin;
  Ref<ui::Text> text;

  void Reflect(Fields& f) override;
  void OnEnable() override;
  void OnDisable() override;

  // What the counter shows now (empty until the wallet is loaded).
  const std::string& shown() const { return shown_; }

 private:
  void OnCurrencyChange(Currency c, int delta);
  void Show(int value);

  std::string shown_;
  int value_ = 0;
  Tween roll_;
  RoutineHandle wait_;
  bool subscribed_ = false;
};

}  // namespace rb
