/*
 * Hides the banner ad when the component starts on the menu.
 */
#include "game/gameflow/HomeMenuUI.h"

#include "engine/assets/TypeRegistry.h"
#include "game/services/ServiceManager.h"

namespace rb {

RB_COMPONENT(HomeMenuUI);

void HomeMenuUI::Start() { ServiceManager::HideBanner(); }

}  // namespace rb
