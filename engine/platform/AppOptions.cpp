/*
 * Turns the command-line words into an AppOptions in one left-to-right pass, stopping at the first
 * bad one. Small lambdas fetch and check the value that follows an option, and each failure goes
 * through one helper that fills in the message.
 */
#include "engine/platform/AppOptions.h"

#include <charconv>

namespace rb {

const char* AppUsage() {
  return "usage: rubble [--headless] [--scene NAME_OR_INDEX] [--frames N] [--screenshot PATH]\n"
         "              [--width W] [--height H] [--data-dir DIR] [--out DIR] [--demo]\n"
         "              [--script FILE.json --out DIR]\n"
         "              [--room-pictures DIR]   picture of every room of the build list, headless\n";
}

// Options not given keep what out already held, and a repeated option takes its last value. After
// a failure, out still holds whatever was parsed before the bad argument.
bool ParseAppOptions(const std::vector<std::string>& args, AppOptions& out, std::string* error) {
  auto fail = [&](const std::string& msg) {
    if (error) *error = msg;
    return false;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Advances the loop's own index, so the value is not read again as an option.
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    };
    auto number = [&](int& v, int min, int max) {
      std::string s;
      if (!value(s)) return fail(a + " needs a number");
      int n = 0;
      auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
      // The whole word must be consumed: "12x" stops at the x and is refused, as are an empty word
      // and a number too big for int. v changes only on success.
      if (ec != std::errc() || p != s.data() + s.size() || n < min || n > max)
        return fail(a + ": \"" + s + "\" is not a whole number from " + std::to_string(min) + " to " + std::to_string(max));
      v = n;
      return true;
    };
    auto text = [&](std::string& v) {
      if (!value(v) || v.empty()) return fail(a + " needs a value");
      return true;
    };
    bool ok = true;
    if (a == "--headless") out.headless = true;
    else if (a == "--demo") out.demo = true;
    else if (a == "--help" || a == "-h") out.help = true;
    else if (a == "--frames") ok = number(out.frames, 1, 10000000);
    else if (a == "--width") ok = number(out.width, 16, 16384);
    else if (a == "--height") ok = number(out.height, 16, 16384);
    else if (a == "--screenshot") ok = text(out.screenshot);
    else if (a == "--scene") ok = text(out.scene);
    else if (a == "--data-dir") ok = text(out.dataDir);
    else if (a == "--out") ok = text(out.outDir);
    else if (a == "--script") ok = text(out.script);
    else if (a == "--room-pictures") {
      ok = text(out.roomPictures);
      // Pictures of the rooms are made without a window, so this option implies --headless.
      out.headless = true;
    } else return fail("unknown argument \"" + a + "\"");
    if (!ok) return false;
  }
  return true;
}

}  // namespace rb
