/*
 * Waits for the wallet to load, shows its balance, then follows OnCurrencyChange and rolls the
 * number from the old balance to the new. Displayed values pass through Show, which keeps value_,
 * shown_ and the text in step. OnDisable ends the wait, the roll and the subscription.
 */
#include "game/economy/CurrencyStream.h"

#include "engine/assets/Reflect.h"
#include "engine/assets/TypeRegistry.h"
#include "engine/tween/Shortcuts.h"
#include "engine/ui/Graphic.h"
#include "game/common/Commons.h"
#include "game/economy/PlayerGlobalInfo.h"
#include "game/common/SignalHub.h"

namespace rb {

RB_COMPONENT(CurrencyStream);

void CurrencyStream::Reflect(Fields& f) {
  f("currency", currency);
  f("text", text);
}

void CurrencyStream::Show(int value) {
  value_ = value;
  shown_ = std::to_string(value);
  if (auto* t = text.Get()) t->SetText(shown_);
}

void CurrencyStream::OnEnable() {
  wait_ = Commons::WaitUntil(this, [] { return PlayerGlobalInfo::IsInitialized(); },
                             [this] { Show(PlayerGlobalInfo::GetCurrency(currency)); });
  SignalHub::OnCurrencyChange.Add(this, &CurrencyStream::OnCurrencyChange);
  subscribed_ = true;
}

void CurrencyStream::OnDisable() {
  wait_.Stop();
  roll_.Kill();
  if (subscribed_) SignalHub::OnCurrencyChange.Remove(this, &CurrencyStream::OnCurrencyChange);
  subscribed_ = false;
}

void CurrencyStream::OnCurrencyChange(Currency c, int delta) {
  if (c != currency) return;
  int now = PlayerGlobalInfo::GetCurrency(c);
  roll_.Kill();
  // The wallet has changed before this event arrives, so 130 now with a delta of 30 starts the
  // roll at 100.
  Show(now - delta);
  roll_ = DOInt([this] { return value_; }, [this](int v) { Show(v); }, now, delta < 0 ? 0.5f : 1.2f)
              .SetEase(Ease::OutQuad)
              .SetTarget(this);
}

}  // namespace rb
