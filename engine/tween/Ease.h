#pragma once
// Easing curves by name. Every curve maps 0 to 0 and 1 to 1; Back and Elastic overshoot between.
#include <string>
#include <string_view>

namespace rb {

enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};

// The curve's value at t in [0, 1].
float Evaluate(Ease ease, float t);
const char* EaseName(Ease ease);
// Looks up a name as written in data ("OutQuad", case-insensitive). Returns false for an unknown
// name and leaves out untouched.
bool TryEaseFromName(std::string_view name, Ease& out);
// Unknown names fall back to the default easing, OutQuad, with a warning.
Ease FromName(std::string_view name);

}  // namespace rb
