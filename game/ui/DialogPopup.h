#pragma once
// A short message over the screen: "PURCHASE SUCCEEDS" after a purchase, or "Not enough " and the
// currency's name in lower case when the wallet is short. The two variants are children of the
// popup; each Show shows its own and hides the other. Back and the close button close it.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace rb {

class GameObject;
namespace ui {
class Text;
}

class DialogPopup : public Component {
 public:
  // Authored.
  Ref<ui::Text> text;
  Ref<ui::Text> notEnoughText;
  Ref<GameObject> purchaseComplete;
  Ref<GameObject> notEnoughCoinPurchase;

  void Reflect(Fields& f) override;

  void Show(const std::string& message);
  // "Not enough " followed by the name in lower case.
  void ShowNotEnoughCurrency(const std::string& currencyName);
  static std::string NotEnoughMessage(const std::string& currencyName);
  // The message now shown (empty when closed).
  std::string Message() const;
};

}  // namespace rb
