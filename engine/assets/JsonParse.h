#pragma once
// The one way the game reads JSON text (assets, scenes, templates, scripted sessions). Every
// failure of the JSON library, a syntax error as much as a number too large for a double, becomes
// an AssetError naming the file and the JSON pointer of the value being read (and the byte), so no
// library exception escapes a reader.
#include <string>

#include <nlohmann/json.hpp>

namespace rb {

// Deeper nesting than this is refused (it only ever comes from a broken or hostile file).
inline constexpr int kMaxJsonDepth = 256;

nlohmann::json ParseJson(const std::string& text, const std::string& file, bool ignoreComments = false);
nlohmann::ordered_json ParseOrderedJson(const std::string& text, const std::string& file, bool ignoreComments = false);

}  // namespace rb
