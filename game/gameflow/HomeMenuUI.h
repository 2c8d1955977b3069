#pragma once
// On the menu's canvas: the menu shows no banner ad (rooms show it again when they start).
#include "engine/core/Component.h"

namespace rb {

class HomeMenuUI : public Component {
 public:
  void Start() override;
};

}  // namespace rb
