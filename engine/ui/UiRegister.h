#pragma once
// Registers a UI component under its plain name ("Image", not "ui::Image"). .cpp files only.
#include "engine/assets/TypeRegistry.h"

#define RB_UI_COMPONENT(T) \
  static const ::rb::detail::ComponentRegistrar<::rb::ui::T> RB_CONCAT(rb_ui_component_reg_, __LINE__)(#T)
