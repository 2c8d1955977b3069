// soundgen: synthesises the game's sound effects and music loop as 16-bit WAV files.
//   soundgen OUTPUT_DIR [--expect NAME...]
// Writes OUTPUT_DIR/NAME.wav for every sound and OUTPUT_DIR/sounds.json listing them with how the
// game plays each (the game's one list of sounds, a SoundList asset). With
// --expect, fails unless the names given are exactly the sounds it makes (for a caller that keeps
// its own list).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>

#include "Synth.h"

using namespace soundgen;

namespace {

// Renders a table of named sounds one by one, writes each as a WAV file, and finishes with a JSON
// list describing them. A recipe allocates a Buffer, layers events into it with Thump, Noise,
// Grain, Tone and Bell, then scales the mix, so amplitudes inside a recipe matter only relative to
// each other. Event envelopes and sweeps receive seconds since the event began, not since the
// sound began. Randomness comes from one Rng per sound seeded from its name, so changing one
// recipe's draws leaves the other sounds unchanged.
constexpr int kFx = 22050;  // effects: mono at 22.05 kHz

// Rounds to the nearest frame and serves for both start times and durations; at 22050 Hz, 0.004 s
// is 88.2 and gives 88.
int At(const Buffer& b, float t) { return static_cast<int>(std::lround(t * b.rate)); }

// A sine whose pitch glides exponentially from f0 towards f1: kicks, thumps, knocks.
void Thump(Buffer& b, float t0, float f0, float f1, float glide, float dur, float amp, float tau, float pan = 0.f) {
  // Frames that land outside the buffer are dropped by Buffer::Add, so an event may overrun the
  // end, but it is then cut without its own release.
  int s = At(b, t0), n = At(b, dur);
  float ph = 0.f;
  for (int i = 0; i < n; ++i) {
    float t = b.T(i);
    // The phase is summed step by step because the pitch moves: computing sin(kTau * f(t) * t)
    // instead would bend the pitch away from f(t). The glide covers about 63% of the way from f0
    // to f1 in `glide` seconds.
    ph += kTau * (f1 + (f0 - f1) * std::exp(-t / glide)) / b.rate;
    // A linear ramp over the last 4 ms, about 88 frames at 22050 Hz, brings the event down to
    // nearly zero. Without it, an envelope that is still audible at `dur` would stop on a click.
    float release = std::min(1.f, static_cast<float>(n - i) / (0.004f * b.rate));
    b.Add(s + i, amp * Ad(t, 0.002f, tau) * release * std::sin(ph), pan);
  }
}

enum class Mode { Low, Band, High };

// Noise through a state-variable filter whose cutoff and level follow functions of time.
void Noise(Buffer& b, Rng& r, float t0, float dur, const std::function<float(float)>& cutoff, float q,
           const std::function<float(float)>& env, Mode mode, float amp, float pan = 0.f) {
  int s = At(b, t0), n = At(b, dur);
  // The filter starts from silence on each call, so separate bursts don't ring into each other.
  Svf f;
  for (int i = 0; i < n; ++i) {
    float t = b.T(i);
    // One random number is drawn per frame, even for frames Add will drop. Changing a duration
    // therefore shifts the random sequence for whatever the recipe draws afterwards. Svf limits
    // the cutoff to 0.45 of the rate, 9922.5 Hz here.
    f.Process(r.Bi(), cutoff(t), q, static_cast<float>(b.rate));
    float y = mode == Mode::Low ? f.lp : mode == Mode::Band ? f.bp : f.hp;
    float release = std::min(1.f, static_cast<float>(n - i) / (0.004f * b.rate));
    b.Add(s + i, amp * env(t) * release * y, pan);
  }
}

// A short band-passed noise burst: one chip of debris, one crackle.
void Grain(Buffer& b, Rng& r, float t0, float dur, float freq, float q, float amp, float pan = 0.f) {
  // The decay constant is 0.3 of the duration, so a grain has fallen to roughly 4% of its level by
  // its end whatever its length. The lambdas capture by value and ignore or use time as Noise
  // passes it.
  Noise(
      b, r, t0, dur, [=](float) { return freq; }, q, [=](float t) { return Ad(t, 0.0008f, dur * 0.3f); }, Mode::Band,
      amp, pan);
}

enum class Wave { Sine, Square, Saw, Triangle };

float Osc(Wave w, float p) {  // p in [0, 1)
  switch (w) {
    case Wave::Sine: return std::sin(kTau * p);
    case Wave::Square: return p < 0.5f ? 1.f : -1.f;
    case Wave::Saw: return 2.f * p - 1.f;
    // Rises from -1 at p = 0 to 1 at p = 0.5 and falls back to -1 as p nears 1.
    case Wave::Triangle: return 1.f - 4.f * std::abs(p - 0.5f);
  }
  // Reached for none of the four enumerators; it gives the function a value on the path after the
  // switch.
  return 0.f;
}

// An oscillator note; `lowpass` tames the harmonics of square and saw waves.
void Tone(Buffer& b, float t0, float dur, const std::function<float(float)>& freq,
          const std::function<float(float)>& env, Wave w, float amp, float pan = 0.f, float lowpass = 0.f,
          float startPhase = 0.f) {
  int s = At(b, t0), n = At(b, dur);
  float p = startPhase;
  Svf f;
  for (int i = 0; i < n; ++i) {
    float t = b.T(i);
    // Phase is counted in cycles, not radians, so a step is simply frequency over rate.
    // Accumulating it keeps the wave continuous when `freq` sweeps.
    p += freq(t) / b.rate;
    // Osc needs p in [0, 1), and wrapping also keeps the float small, so precision doesn't fade
    // over long notes.
    p -= std::floor(p);
    float y = Osc(w, p);
    // A `lowpass` of zero, the default, bypasses the filter altogether.
    if (lowpass > 0.f) {
      f.Process(y, lowpass, 0.7f, static_cast<float>(b.rate));
      y = f.lp;
    }
    float release = std::min(1.f, static_cast<float>(n - i) / (0.004f * b.rate));
    b.Add(s + i, amp * env(t) * release * y, pan);
  }
}

// Two-operator FM bell: the modulation index fades faster than the tone, so it starts bright.
void Bell(Buffer& b, float t0, float fc, float ratio, float index, float dur, float amp, float pan = 0.f) {
  int s = At(b, t0), n = At(b, dur);
  for (int i = 0; i < n; ++i) {
    float t = b.T(i);
    float idx = index * std::exp(-t / (dur * 0.2f));
    // The carrier pitch is constant, so the phase can be computed straight from t. The modulator
    // runs at fc * ratio; a non-integer ratio such as 1.41 places the overtones off the harmonic
    // series, which sounds metallic.
    float y = std::sin(kTau * fc * t + idx * std::sin(kTau * fc * ratio * t));
    float release = std::min(1.f, static_cast<float>(n - i) / (0.004f * b.rate));
    b.Add(s + i, amp * Ad(t, 0.002f, dur * 0.3f) * release * y, pan);
  }
}

// Const, Dec and AdEnv turn plain numbers into the time functions that Noise and Tone expect. They
// capture by value, so the returned function stays valid after the factory returns.
auto Const(float v) {
  return [v](float) { return v; };
}
auto Dec(float tau) {
  return [tau](float t) { return Decay(t, tau); };
}
auto AdEnv(float a, float tau) {
  return [a, tau](float t) { return Ad(t, a, tau); };
}

// ---- Recipes --------------------------------------------------------------------------------

Buffer BreakSmall(Rng& r) {
  Buffer b(0.25f, kFx);
  float base = r.Range(1300.f, 2600.f);
  Grain(b, r, 0.f, 0.03f, base * 1.4f, 0.8f, 1.f);
  float knock = r.Range(450.f, 900.f);
  Thump(b, 0.f, knock, knock * 0.8f, 0.05f, 0.12f, 0.5f, 0.025f);
  // Gives 5 to 9 chips, since Uniform stays below 1.
  int chips = 5 + static_cast<int>(r.Uniform() * 5);
  for (int i = 0; i < chips; ++i) {
    // Multiplying two uniform values crowds the chips towards the start, with a mean of 0.25
    // instead of 0.5. The latest start is just under 0.134 s, which keeps the fade factor 1 - t /
    // 0.16 above zero; the divisor must stay larger than the latest t or late chips would come
    // back inverted.
    float t = 0.004f + 0.13f * r.Uniform() * r.Uniform();
    Grain(b, r, t, r.Range(0.01f, 0.03f), base * r.Range(0.6f, 1.7f), 2.f, 0.7f * (1.f - t / 0.16f));
  }
  b.Finish(0.9f);
  return b;
}

Buffer BreakBig(Rng& r) {
  Buffer b(0.75f, kFx);
  Thump(b, 0.f, r.Range(120.f, 160.f), r.Range(40.f, 50.f), 0.06f, 0.5f, 1.f, 0.12f);
  Noise(
      b, r, 0.f, 0.4f, [](float t) { return 5000.f * std::exp(-t / 0.08f) + 400.f; }, 0.7f, AdEnv(0.002f, 0.07f),
      Mode::Low, 0.8f);
  int chips = 25 + static_cast<int>(r.Uniform() * 15);
  for (int i = 0; i < chips; ++i) {
    // Same early crowding as in BreakSmall: t stays below 0.56, under the 0.6 of the fade, and the
    // longest grain ends near 0.61 s, inside the 0.75 s buffer.
    float t = 0.01f + 0.55f * r.Uniform() * r.Uniform();
    Grain(b, r, t, r.Range(0.015f, 0.05f), r.Range(500.f, 3500.f), 1.5f, 0.5f * (1.f - t / 0.6f));
  }
  Noise(b, r, 0.f, 0.7f, Const(250.f), 0.7f, AdEnv(0.01f, 0.2f), Mode::Low, 0.9f);
  b.Finish(0.9f);
  return b;
}

// A whole structure coming down: crash, follow-up collapses, a long tail of debris.
Buffer Destruction(Rng& r) {
  Buffer b(2.3f, kFx);
  const float hits[] = {0.f, 0.35f, 0.72f, 1.1f};
  for (int h = 0; h < 4; ++h) {
    // The first crash is at full level and the follow-ups step down: 0.5, 0.4 and 0.3 for h = 1, 2
    // and 3.
    float t0 = hits[h], a = h == 0 ? 1.f : 0.6f - 0.1f * h;
    Noise(
        b, r, t0, 0.9f, [](float t) { return 8000.f * std::exp(-t / 0.15f) + 500.f; }, 0.7f, AdEnv(0.001f, 0.18f),
        Mode::Low, a);
    Thump(b, t0, 120.f, 40.f, 0.08f, 0.8f, a, 0.25f);
  }
  for (int i = 0; i < 140; ++i) {
    float t = 1.9f * r.Uniform() * r.Uniform();
    Grain(b, r, t, r.Range(0.01f, 0.06f), r.Range(400.f, 4000.f), 1.5f, 0.45f * (1.f - t / 2.f));
  }
  // A low rumble spans the whole buffer and ties the separate crashes together. Its 1.4 may push
  // the sum past 1, which is harmless before Finish rescales the peak to 0.9.
  Noise(b, r, 0.f, 2.3f, Const(180.f), 0.7f, AdEnv(0.02f, 0.6f), Mode::Low, 1.4f);
  b.Finish(0.9f, 0.001f, 0.05f);
  return b;
}

// Adds one shot without finishing the buffer, because Gatling mixes twelve of them and must scale
// the sum once. `scale` shifts the crack, the body and the knock's starting pitch; the knock's end
// at 90 Hz and the tail stay put. The longest layer lasts 0.15 s, which fits Rapid's 0.18 s
// buffer.
void GunRound(Buffer& b, Rng& r, float t0, float scale) {
  Noise(b, r, t0, 0.03f, Const(2000.f * scale), 0.7f, Dec(0.004f), Mode::High, 0.9f);
  Noise(b, r, t0, 0.08f, Const(1200.f * scale), 0.8f, Dec(0.015f), Mode::Band, 0.8f);
  Thump(b, t0, 220.f * scale, 90.f, 0.02f, 0.1f, 0.7f, 0.025f);
  Noise(b, r, t0, 0.15f, Const(1500.f), 0.7f, AdEnv(0.002f, 0.03f), Mode::Low, 0.2f);
}

Buffer Pistol(Rng& r) {
  Buffer b(0.45f, kFx);
  Noise(b, r, 0.f, 0.05f, Const(1500.f), 0.7f, Dec(0.006f), Mode::High, 1.f);
  Noise(b, r, 0.f, 0.15f, Const(900.f), 0.7f, Dec(0.025f), Mode::Band, 0.8f);
  Thump(b, 0.f, 180.f, 60.f, 0.03f, 0.2f, 0.9f, 0.05f);
  Noise(
      b, r, 0.f, 0.45f, [](float t) { return 1200.f * std::exp(-t / 0.1f) + 300.f; }, 0.7f, AdEnv(0.005f, 0.09f),
      Mode::Low, 0.3f);
  b.Finish(0.9f);
  return b;
}

Buffer Shotgun(Rng& r) {
  Buffer b(1.1f, kFx);
  Noise(b, r, 0.f, 0.06f, Const(1000.f), 0.7f, Dec(0.01f), Mode::High, 1.f);
  Noise(
      b, r, 0.f, 0.5f, [](float t) { return 3000.f * std::exp(-t / 0.06f) + 400.f; }, 0.7f, AdEnv(0.001f, 0.08f),
      Mode::Low, 1.f);
  Thump(b, 0.f, 120.f, 45.f, 0.05f, 0.4f, 1.f, 0.1f);
  Noise(b, r, 0.f, 0.6f, Const(600.f), 0.7f, AdEnv(0.01f, 0.2f), Mode::Low, 0.5f);
  // The pump: back and forward, two metallic clacks.
  for (float t0 : {0.58f, 0.72f}) {
    Grain(b, r, t0, 0.025f, 2500.f, 4.f, 0.5f);
    Grain(b, r, t0 + 0.004f, 0.012f, 5200.f, 6.f, 0.35f);
    Thump(b, t0, 420.f, 320.f, 0.02f, 0.04f, 0.15f, 0.01f);
  }
  b.Finish(0.9f);
  return b;
}

Buffer Rapid(Rng& r) {
  Buffer b(0.18f, kFx);
  GunRound(b, r, 0.f, 1.f);
  b.Finish(0.9f);
  return b;
}

// A spinning barrel firing a burst: rounds at ~15 per second over the motor's whir.
Buffer Gatling(Rng& r) {
  Buffer b(1.05f, kFx);
  // The slight random scale keeps the rounds from sounding like one repeated sample. The twelfth
  // starts at 0.02 + 11 * 0.066 = 0.746 s and its tail ends near 0.9 s, before the motor has faded
  // out.
  for (int i = 0; i < 12; ++i) GunRound(b, r, 0.02f + i * 0.066f, r.Range(0.9f, 1.1f));
  // The motor climbs from 70 to 110 Hz in 0.2 s. Its envelope fades over the final 0.2 s, so the
  // 1.05 in it has to match the buffer length if that changes.
  Tone(
      b, 0.f, 1.05f, [](float t) { return 70.f + 40.f * std::min(1.f, t / 0.2f); },
      [](float t) { return std::min(1.f, t / 0.08f) * std::min(1.f, (1.05f - t) / 0.2f); }, Wave::Saw, 0.12f, 0.f,
      600.f);
  b.Finish(0.9f);
  return b;
}

Buffer Laser(Rng& r) {
  Buffer b(0.35f, kFx);
  // Falls from about 1980 Hz towards 180 Hz with a 5% vibrato at 30 Hz. The saw layer below plays
  // the same sweep a fifth higher by calling f at 1.5 times; capturing f by reference is fine
  // because Tone finishes before f goes out of scope.
  auto f = [](float t) { return (1800.f * std::exp(-t / 0.08f) + 180.f) * (1.f + 0.05f * std::sin(kTau * 30.f * t)); };
  Tone(b, 0.f, 0.35f, f, AdEnv(0.002f, 0.1f), Wave::Square, 0.6f, 0.f, 4000.f);
  Tone(
      b, 0.f, 0.3f, [&](float t) { return 1.5f * f(t); }, AdEnv(0.002f, 0.07f), Wave::Saw, 0.3f, 0.f, 5000.f);
  Noise(b, r, 0.f, 0.05f, Const(6000.f), 1.f, Dec(0.01f), Mode::High, 0.2f);
  b.Finish(0.85f);
  return b;
}

void RailCharge(Buffer& b, float t0, float dur, float level = 1.f) {
  // An exponential rise from 150 Hz to 150 * 12 = 1800 Hz, even to the ear: halfway through it is
  // at about 520 Hz.
  auto f = [dur](float t) { return 150.f * std::pow(12.f, t / dur); };
  auto env = [dur](float t) {
    // The quadratic phase makes the tremolo speed up. Its rate is the derivative of 6t + 17t²/dur,
    // which is 6 + 34t/dur, so it goes from 6 Hz to 40 Hz over the charge.
    float trem = 0.7f + 0.3f * std::sin(kTau * (6.f * t + 17.f * t * t / dur));
    return (0.15f + 0.85f * t / dur) * trem;
  };
  Tone(b, t0, dur, f, env, Wave::Sine, 0.5f * level);
  Tone(
      b, t0, dur, [&](float t) { return 2.01f * f(t); }, env, Wave::Saw, 0.15f * level, 0.f, 3000.f);
  Tone(b, t0, dur, Const(60.f), Const(0.25f), Wave::Saw, 0.2f * level, 0.f, 300.f);
}

// Adds the shot at t0 so that RailgunFire can use it alone and Railgun can place it after a
// charge. Its longest layer lasts 1.1 s, so the buffer must reach at least t0 + 1.1 to hold the
// whole tail.
void RailFire(Buffer& b, Rng& r, float t0) {
  Noise(b, r, t0, 0.05f, Const(1500.f), 0.7f, Dec(0.008f), Mode::High, 1.f);
  Tone(
      b, t0, 0.5f, [](float t) { return 3000.f * std::exp(-t / 0.1f) + 100.f; }, AdEnv(0.001f, 0.12f), Wave::Square,
      0.5f, 0.f, 5000.f);
  Thump(b, t0, 90.f, 35.f, 0.08f, 0.9f, 1.f, 0.25f);
  Noise(
      b, r, t0, 1.1f, Const(4000.f), 1.f,
      [](float t) { return Ad(t, 0.005f, 0.35f) * (0.6f + 0.4f * std::sin(kTau * 60.f * t)); }, Mode::Band, 0.4f);
}

// The Rng is unused but stays in the signature so the function fits Sound::make.
Buffer RailgunCharge(Rng&) {
  Buffer b(1.0f, kFx);
  RailCharge(b, 0.f, 1.0f);
  b.Finish(0.8f, 0.01f, 0.01f);
  return b;
}
Buffer RailgunFire(Rng& r) {
  Buffer b(1.2f, kFx);
  RailFire(b, r, 0.f);
  b.Finish(0.9f);
  return b;
}
Buffer Railgun(Rng& r) {
  Buffer b(2.2f, kFx);
  RailCharge(b, 0.f, 1.0f, 2.5f);  // the charge must still be heard next to the shot
  // The shot begins on the frame where the charge ends. Both share one Finish, which preserves
  // their relative levels.
  RailFire(b, r, 1.0f);
  b.Finish(0.9f, 0.01f, 0.02f);
  return b;
}

Buffer Explosion(Rng& r, float size) {  // size 1 small, 2 big
  // Gives 1.2 s for size 1 and 2.8 s for size 2.
  Buffer b(1.2f * size + 0.4f * (size - 1.f), kFx);
  float len = static_cast<float>(b.frames()) / b.rate;
  Thump(b, 0.f, 100.f / size, 40.f / size, 0.06f * size, len, 1.f, 0.2f * size * size);
  // Size 1 gets one burst; size 2 gets a second 0.08 s later, shortened by the same amount so both
  // end with the buffer.
  for (int k = 0; k < static_cast<int>(size); ++k)
    Noise(
        b, r, 0.08f * k, len - 0.08f * k, [size](float t) { return 6000.f * std::exp(-t / (0.1f * size)) + 250.f; },
        0.7f, AdEnv(0.002f, 0.18f * size), Mode::Low, 1.f);
  // Grows with the square of size: 20 crackles for size 1, 80 for size 2.
  int crackles = static_cast<int>(20 * size * size);
  for (int i = 0; i < crackles; ++i) {
    float t = 0.7f * size * r.Uniform() * r.Uniform();
    Grain(b, r, t, r.Range(0.005f, 0.02f), r.Range(800.f, 3000.f), 2.f, 0.35f * (1.f - t / (0.8f * size)));
  }
  Noise(
      b, r, 0.f, len, Const(220.f / size + 40.f), 0.7f,
      [size](float t) { return Ad(t, 0.02f * size, 0.35f * size) * (0.8f + 0.2f * std::sin(kTau * 3.f * t)); },
      Mode::Low, 1.2f);
  b.Finish(0.9f, 0.001f, 0.1f * size);
  return b;
}

// A distant giant blast: a slow, heavy sub-bass swell with rolling waves of rumble.
Buffer Nuke(Rng& r) {
  Buffer b(6.f, kFx);
  Thump(b, 0.f, 55.f, 22.f, 0.4f, 6.f, 1.f, 1.6f);
  Noise(
      b, r, 0.f, 6.f, [](float t) { return 2500.f * std::exp(-t / 0.5f) + 110.f; }, 0.7f, AdEnv(0.25f, 1.8f),
      Mode::Low, 1.4f);
  for (int w = 0; w < 6; ++w) {
    // The jitter keeps the waves from pulsing evenly. The last starts no later than 0.4 + 3.5 +
    // 0.15 = 4.05 s and lasts 1.6 s, so it dies away before the 6 s buffer ends. The level falls
    // from 0.9 to about 0.17.
    float t0 = 0.4f + w * 0.7f + r.Range(-0.15f, 0.15f), a = 0.9f * std::exp(-w / 3.f);
    Noise(
        b, r, t0, 1.6f, Const(r.Range(90.f, 160.f)), 0.8f,
        [](float t) { return std::sin(3.14159265f * std::min(t / 1.6f, 1.f)); }, Mode::Low, a);
  }
  for (int i = 0; i < 50; ++i) {
    float t = 3.f * r.Uniform() * r.Uniform();
    Grain(b, r, t, r.Range(0.02f, 0.06f), r.Range(200.f, 900.f), 1.5f, 0.3f * (1.f - t / 3.2f));
  }
  b.Finish(0.9f, 0.005f, 0.4f);
  return b;
}

Buffer Coin(Rng&) {
  Buffer b(0.45f, kFx);
  Tone(b, 0.f, 0.075f, Const(987.77f), AdEnv(0.002f, 0.2f), Wave::Square, 0.5f, 0.f, 5000.f);
  // Starts where the first note stops, and the two later layers, an octave apart, run to the end
  // of the buffer.
  Tone(b, 0.075f, 0.375f, Const(1318.51f), AdEnv(0.002f, 0.12f), Wave::Square, 0.5f, 0.f, 5000.f);
  Tone(b, 0.075f, 0.375f, Const(2637.02f), AdEnv(0.002f, 0.06f), Wave::Sine, 0.2f);
  b.Finish(0.85f);
  return b;
}

Buffer Gem(Rng& r) {
  Buffer b(1.1f, kFx);
  const float notes[] = {1046.5f, 1318.51f, 1567.98f, 2093.f};
  // Each note starts 0.06 s later but lasts 0.1 s less, so the higher notes end first and the
  // lowest rings longest, until 0.9 s.
  for (int i = 0; i < 4; ++i) Bell(b, 0.06f * i, notes[i], 3.5f, 2.5f, 0.9f - 0.1f * i, 0.4f);
  for (int i = 0; i < 10; ++i)  // sparkle
    Tone(b, 0.2f + 0.6f * r.Uniform(), 0.05f, Const(r.Range(4000.f, 7000.f)), Dec(0.012f), Wave::Sine, 0.08f);
  b.Finish(0.85f, 0.001f, 0.05f);
  return b;
}

// A claimed reward: a rising major arpeggio of bells ending on a held high chord.
Buffer RewardClaim(Rng& r) {
  Buffer b(1.4f, kFx);
  const float notes[] = {523.25f, 659.26f, 783.99f, 1046.5f};
  for (int i = 0; i < 4; ++i) Bell(b, 0.09f * i, notes[i], 3.f, 2.f, 0.8f, 0.35f);
  // The chord enters at 0.36 s, the next step of the 0.09 s arpeggio, while the earlier bells
  // still ring.
  for (float f : {1046.5f, 1318.51f, 1567.98f}) Bell(b, 0.36f, f, 3.f, 1.2f, 0.6f, 0.25f);
  for (int i = 0; i < 8; ++i)  // sparkle
    Tone(b, 0.35f + 0.6f * r.Uniform(), 0.05f, Const(r.Range(4000.f, 6500.f)), Dec(0.012f), Wave::Sine, 0.06f);
  b.Finish(0.85f, 0.001f, 0.08f);
  return b;
}

Buffer Click(Rng& r) {
  Buffer b(0.06f, kFx);
  Thump(b, 0.f, 2000.f, 1500.f, 0.005f, 0.03f, 1.f, 0.006f);
  Noise(b, r, 0.f, 0.01f, Const(3000.f), 0.7f, Dec(0.002f), Mode::High, 0.4f);
  Thump(b, 0.f, 300.f, 260.f, 0.01f, 0.02f, 0.3f, 0.008f);
  // The default 10 ms fade-out would take a sixth of this 60 ms sound, and the default fade-in
  // would soften the attack, so both are shortened: 11 frames in, 110 out.
  b.Finish(0.8f, 0.0005f, 0.005f);
  return b;
}

// The back and close buttons: a softer, lower tick falling away, so leaving sounds unlike going on.
Buffer ClickBack(Rng& r) {
  Buffer b(0.09f, kFx);
  Thump(b, 0.f, 1100.f, 700.f, 0.01f, 0.04f, 0.8f, 0.01f);
  Noise(b, r, 0.f, 0.012f, Const(1800.f), 0.7f, Dec(0.003f), Mode::Band, 0.3f);
  Thump(b, 0.025f, 520.f, 420.f, 0.01f, 0.05f, 0.5f, 0.012f);
  b.Finish(0.7f, 0.0005f, 0.006f);
  return b;
}

Buffer Whoosh(Rng& r) {
  const float len = 0.6f;
  Buffer b(len, kFx);
  // Rises from 0 to 1 at the middle and back, driving cutoff and level together: the band peaks at
  // 1700 Hz when the sound is loudest. It must not be evaluated past `len`, where the sine turns
  // negative and the power of 1.5 below would be NaN.
  auto shape = [len](float t) { return std::sin(3.14159265f * t / len); };
  Noise(
      b, r, 0.f, len, [&](float t) { return 300.f + 1400.f * shape(t) * shape(t); }, 2.5f,
      [&](float t) { return std::pow(shape(t), 1.5f); }, Mode::Band, 1.f);
  Noise(
      b, r, 0.f, len, Const(500.f), 0.7f, [&](float t) { return std::pow(shape(t), 2.f); }, Mode::Low, 0.4f);
  b.Finish(0.85f);
  return b;
}

// The prize wheel's pawl striking a peg: a short, bright wooden tick.
Buffer SpinTick(Rng& r) {
  Buffer b(0.05f, kFx);
  Thump(b, 0.f, 1700.f, 1400.f, 0.004f, 0.02f, 1.f, 0.004f);
  Noise(b, r, 0.f, 0.008f, Const(4000.f), 0.8f, Dec(0.0015f), Mode::High, 0.3f);
  b.Finish(0.7f, 0.0003f, 0.004f);
  return b;
}

// A prize won: a rising major arpeggio on a square lead, the last note held over a bell.
Buffer SpinWin(Rng&) {
  Buffer b(1.3f, kFx);
  const float notes[] = {523.25f, 659.25f, 783.99f, 1046.5f};
  for (int i = 0; i < 4; ++i) {
    // The first three notes last 0.12 s at a spacing of 0.11 s, so they join up; the fourth is
    // held for 0.8 s and ends at 1.13 s, within the buffer.
    const float len = i == 3 ? 0.8f : 0.12f;
    Tone(b, 0.11f * i, len, Const(notes[i]), AdEnv(0.004f, i == 3 ? 0.5f : 0.1f), Wave::Square, 0.4f, 0.f, 4000.f);
  }
  Bell(b, 0.33f, 1046.5f, 3.f, 2.f, 0.5f, 0.3f);
  b.Finish(0.85f, 0.001f, 0.08f);
  return b;
}

// Four bars at 120 bpm (8 s): drums, bass, a pad and an arpeggio over Am F C G. Tails that run
// past the end are folded back onto the start, so the loop point is seamless.
Buffer Music(Rng& r) {
  const int rate = 22050;
  const float beat = 0.5f, len = 16 * beat, tail = 2.f;
  // The two extra seconds give notes near the end room to ring before the fold below. The last
  // kick, for example, starts at 7.75 s and lasts until 8.05 s.
  Buffer b(len + tail, rate, 2);
  struct Chord {
    float bass;
    float notes[3];
  } chords[4] = {{110.f, {220.f, 261.63f, 329.63f}},
                 {87.31f, {174.61f, 220.f, 261.63f}},
                 {130.81f, {261.63f, 329.63f, 392.f}},
                 {98.f, {196.f, 246.94f, 293.66f}}};
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& c = chords[bar];
    float t0 = bar * 4 * beat;
    for (int k = 0; k < 3; ++k)  // pad: two detuned saws per note, spread left and right
      for (float side : {-1.f, 1.f})
        Tone(
            b, t0, 4 * beat, Const(c.notes[k] * (1.f + side * 0.0035f)),
            [](float t) { return std::min(1.f, t / 0.08f) * (0.8f + 0.2f * std::exp(-t / 0.3f)); }, Wave::Saw,
            0.07f, 0.6f * side, 1400.f, r.Uniform());
    // Each of the eight notes lasts 0.23 s in a 0.25 s slot, leaving a small gap that keeps the
    // line articulated.
    for (int e = 0; e < 8; ++e) {  // bass in eighths, octave jump on the off-beats of 2 and 4
      float f = c.bass * (e == 3 || e == 7 ? 2.f : 1.f);
      Tone(b, t0 + e * beat / 2, 0.23f, Const(f), AdEnv(0.004f, 0.15f), Wave::Saw, 0.35f, 0.f, 500.f);
    }
    for (int e = 0; e < 8; ++e) {  // arpeggio, an octave up
      // The chord indices come out as 0, 1, 2, 1, 1, 2, 0, 1 over the bar. For the first chord
      // that starts 440, 523, 659, 523 Hz.
      float f = 2.f * c.notes[(e % 4 == 3) ? 1 : e % 3];
      Tone(b, t0 + e * beat / 2, 0.24f, Const(f), AdEnv(0.003f, 0.1f), Wave::Triangle, 0.12f, -0.35f);
    }
  }
  for (int q = 0; q < 16; ++q) {
    float t = q * beat;
    // The kick falls on beats 1 and 3, where q is even. The final beat, q = 15, adds one half a
    // beat late, at 7.75 s, as a pickup into the repeat.
    if (q % 2 == 0 || q == 15) Thump(b, q == 15 ? t + beat / 2 : t, 150.f, 50.f, 0.03f, 0.3f, 0.9f, 0.12f);
    if (q % 2 == 1) {
      Noise(b, r, t, 0.2f, Const(1800.f), 0.6f, AdEnv(0.001f, 0.07f), Mode::Band, 0.9f, 0.1f);
      Thump(b, t, 220.f, 180.f, 0.02f, 0.12f, 0.3f, 0.04f, 0.1f);
    }
    for (int h = 0; h < 2; ++h) {
      // The open hat sounds once per bar, on the off-beat of beat 3; the other hats are short and
      // closed.
      bool open = q % 4 == 2 && h == 1;
      Noise(b, r, t + h * beat / 2, open ? 0.2f : 0.06f, Const(7000.f), 0.7f, Dec(open ? 0.06f : 0.015f),
            Mode::High, 0.25f, 0.4f);
    }
  }
  const int loopFrames = static_cast<int>(len * rate);
  Buffer out(len, rate, 2);
  // Frames beyond the loop wrap to its start and add to what is there: with 176400 loop frames,
  // frame 176500 lands on frame 100.
  for (int f = 0; f < b.frames(); ++f)
    for (int ch = 0; ch < 2; ++ch) out.data[2 * (f % loopFrames) + ch] += b.data[2 * f + ch];
  // Scaling comes after the fold, since the added tails can raise the peak. Normalize is used
  // instead of Finish because fades at the ends would leave a dip at every repeat.
  out.Normalize(0.8f);
  return out;
}

// ---- Machines -------------------------------------------------------------------------------

// A hydraulic press: the hiss of the valve, the hum of the pump rising, a heavy clank as it meets.
Buffer Press(Rng& r) {
  Buffer b(1.3f, kFx);
  Noise(
      b, r, 0.f, 0.5f, [](float t) { return 5000.f - 3000.f * t; }, 0.8f, AdEnv(0.01f, 0.2f), Mode::High, 0.45f);
  Tone(
      b, 0.f, 0.55f, [](float t) { return 70.f + 90.f * t; }, [](float t) { return std::min(1.f, t / 0.05f); },
      Wave::Saw, 0.35f, 0.f, 600.f);
  Thump(b, 0.45f, 140.f, 45.f, 0.05f, 0.8f, 1.f, 0.18f);
  Noise(
      b, r, 0.45f, 0.6f, [](float t) { return 4000.f * std::exp(-t / 0.06f) + 300.f; }, 0.8f, AdEnv(0.001f, 0.08f),
      Mode::Low, 0.8f);
  // Three bells 10 ms apart at random pitches blur into one clank; they start with the thump at
  // 0.45 s, while the pump is still humming.
  for (int i = 0; i < 3; ++i) Bell(b, 0.45f + 0.01f * i, r.Range(330.f, 520.f), 1.41f, 3.f, 0.6f, 0.18f);
  b.Finish(0.9f);
  return b;
}

// The wrecking ball meeting a wall: a deep boom with crumbling debris; the second hit is duller.
Buffer BallHit(Rng& r, float weight) {
  Buffer b(1.4f, kFx);
  // `weight` divides the pitches and the noise cutoff, so it must be above zero. At 1.4 the boom
  // starts at about 64 Hz instead of 90.
  Thump(b, 0.f, 90.f / weight, 32.f / weight, 0.07f, 1.2f, 1.f, 0.3f);
  Noise(
      b, r, 0.f, 0.9f, [weight](float t) { return 6000.f / weight * std::exp(-t / 0.1f) + 300.f; }, 0.7f,
      AdEnv(0.001f, 0.15f), Mode::Low, 0.9f);
  int chips = 40;
  for (int i = 0; i < chips; ++i) {
    float t = 0.02f + 1.f * r.Uniform() * r.Uniform();
    Grain(b, r, t, r.Range(0.01f, 0.05f), r.Range(500.f, 3000.f) / weight, 1.5f, 0.45f * (1.f - t / 1.1f));
  }
  Bell(b, 0.f, 210.f / weight, 2.7f, 2.f, 1.f, 0.15f);
  b.Finish(0.9f, 0.001f, 0.1f);
  return b;
}

// A circular saw: a whine at the blade's pitch with the rasp of its teeth, steady enough to loop.
Buffer Saw(Rng& r) {
  Buffer b(1.f, kFx);
  // 880 and 1320 Hz, and the 40 Hz rasp below, complete whole cycles in the one-second buffer, so
  // the waves end near the phase they began with. A new length or pitch should keep that relation
  // if the sound is to repeat.
  Tone(b, 0.f, 1.f, Const(880.f), Const(1.f), Wave::Saw, 0.35f, 0.f, 3500.f);
  Tone(b, 0.f, 1.f, Const(1320.f), Const(1.f), Wave::Triangle, 0.2f);
  Noise(
      b, r, 0.f, 1.f, Const(2600.f), 1.5f, [](float t) { return 0.7f + 0.3f * std::sin(kTau * 40.f * t); },
      Mode::Band, 0.5f);
  b.Finish(0.7f, 0.002f, 0.002f);
  return b;
}

// A heavy log rolling and thudding on a wooden floor.
Buffer Log(Rng& r) {
  Buffer b(1.6f, kFx);
  Noise(
      b, r, 0.f, 1.6f, Const(160.f), 0.8f, [](float t) { return 0.6f + 0.4f * std::sin(kTau * 2.5f * t); },
      Mode::Low, 1.f);
  // The last thud starts at 1.1 s and lasts 0.4 s, so it ends before the closing 50 ms fade.
  for (float t0 : {0.f, 0.55f, 1.1f}) {
    Thump(b, t0, 180.f, 70.f, 0.03f, 0.4f, 0.9f, 0.08f);
    Grain(b, r, t0, 0.04f, 900.f, 1.f, 0.5f);
  }
  b.Finish(0.85f, 0.002f, 0.05f);
  return b;
}

// How the game plays a sound (the sound manager's settings for it).
struct Play {
  // The table fills these fields by position, as in {0.8f, 0.05f}, and leaves the rest at their
  // defaults. Reordering them would silently change how sounds play.
  float volume = 1.f;
  float pitchRandomize = 0.f;  // half-width of the random pitch range of positional plays
  bool use3Daudio = false;     // fully spatial when played at a position
  float maxDis = 500.f;        // distance at which it has faded out
};

// The one list of the game's sounds: how each is made and how it plays.
struct Sound {
  // The name is also the WAV file name and the seed, so renaming a sound changes its noise, and
  // two equal names would write the same file. It goes into the JSON unescaped, so it must not
  // contain quotes or backslashes.
  std::string name;
  std::function<Buffer(Rng&)> make;
  Play play;
  bool loop = false;
};

std::vector<Sound> Sounds() {
  const Play breakSmall{0.6f, 0.15f, true, 40.f}, breakBig{0.8f, 0.1f, true, 60.f};
  std::vector<Sound> s;
  // The variants share one recipe and differ only by name: each name seeds its own Rng, which
  // picks other pitches and chips.
  for (int i = 1; i <= 4; ++i) s.push_back({"voxel_break_small_" + std::to_string(i), BreakSmall, breakSmall});
  for (int i = 1; i <= 3; ++i) s.push_back({"voxel_break_big_" + std::to_string(i), BreakBig, breakBig});
  s.push_back({"Destruction1", Destruction, {0.5f, 0.15f, true, 60.f}});
  s.push_back({"gun_pistol", Pistol, {0.8f, 0.05f}});
  s.push_back({"gun_shotgun", Shotgun, {0.9f, 0.05f}});
  s.push_back({"gun_rapid", Rapid, {0.7f, 0.08f}});
  s.push_back({"gun_gatling", Gatling, {0.8f, 0.05f}});
  s.push_back({"gun_laser", Laser, {0.7f}});
  s.push_back({"gun_railgun_charge", RailgunCharge, {0.8f}});
  s.push_back({"gun_railgun_fire", RailgunFire, {0.9f}});
  s.push_back({"gun_railgun", Railgun, {0.9f}});
  s.push_back({"explosion_small", [](Rng& r) { return Explosion(r, 1.f); }, {0.9f, 0.1f, true, 120.f}});
  s.push_back({"explosion_big", [](Rng& r) { return Explosion(r, 2.f); }, {1.f, 0.08f, true, 200.f}});
  s.push_back({"explosion_nuke", Nuke, {1.f}});
  s.push_back({"coin_pickup", Coin, {0.7f, 0.05f}});
  s.push_back({"gem_pickup", Gem, {0.8f}});
  s.push_back({"button_click", Click, {0.8f}});
  s.push_back({"reward_claim", RewardClaim, {0.8f}});
  s.push_back({"button_back", ClickBack, {0.7f}});
  s.push_back({"whoosh", Whoosh, {0.7f, 0.1f}});
  s.push_back({"spin_tick", SpinTick, {0.6f}});
  s.push_back({"spin_win", SpinWin, {0.8f}});
  s.push_back({"press", Press, {0.9f, 0.05f, true, 150.f}});
  s.push_back({"ball_hit_1", [](Rng& r) { return BallHit(r, 1.f); }, {1.f, 0.05f, true, 200.f}});
  s.push_back({"ball_hit_2", [](Rng& r) { return BallHit(r, 1.4f); }, {1.f, 0.05f, true, 200.f}});
  s.push_back({"saw", Saw, {0.6f}});
  s.push_back({"log", Log, {0.8f}});
  s.push_back({"music_loop", Music, {0.6f}, true});
  return s;
}

bool WriteWav(const std::string& path, const Buffer& b) {
  std::vector<std::int16_t> pcm = b.Pcm16();
  std::vector<unsigned char> out;
  auto put = [&](std::uint32_t v, int n) {
    // Emits the low byte first, as WAV requires, whatever the byte order of the machine.
    for (int i = 0; i < n; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(t[i]));
  };
  std::uint32_t bytes = static_cast<std::uint32_t>(pcm.size() * 2);
  tag("RIFF");
  // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 8 + 16 for the fmt chunk and 8 for
  // the data header make 36, plus the samples.
  put(36 + bytes, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(1, 2);
  put(static_cast<std::uint32_t>(b.channels), 2);
  put(static_cast<std::uint32_t>(b.rate), 4);
  // Bytes per second: 44100 for the mono effects, 88200 for the stereo music.
  put(static_cast<std::uint32_t>(b.rate * b.channels * 2), 4);
  put(static_cast<std::uint32_t>(b.channels * 2), 2);
  put(16, 2);
  tag("data");
  put(bytes, 4);
  // Going through uint16_t keeps the two's complement bits without sign extension: -1 becomes
  // 0xFFFF and is written as FF FF.
  for (std::int16_t v : pcm) put(static_cast<std::uint16_t>(v), 2);
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  // False when the file could not be opened or the write failed; main then stops.
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: soundgen OUTPUT_DIR [--expect NAME...]\n";
    return 2;
  }
  std::string dir = argv[1];
  std::vector<Sound> sounds = Sounds();
  if (argc > 2 && std::string(argv[2]) == "--expect") {
    // Sets make the comparison ignore order and repeats. With no names after --expect the expected
    // set is empty, so the check fails.
    std::set<std::string> expected(argv + 3, argv + argc), made;
    for (auto& s : sounds) made.insert(s.name);
    if (expected != made) {
      std::cerr << "soundgen: the build's list of sounds differs from the sounds this tool makes:";
      // A plus marks a sound made but not expected, a minus one expected but not made. The check
      // returns before anything is written.
      for (auto& n : made)
        if (!expected.count(n)) std::cerr << " +" << n;
      for (auto& n : expected)
        if (!made.count(n)) std::cerr << " -" << n;
      std::cerr << "\n";
      return 1;
    }
  }
  std::error_code ec;
  // An error here isn't reported on its own; if the folder can't be used, the first WriteWav fails
  // and names the path.
  std::filesystem::create_directories(dir, ec);
  std::ostringstream json;
  json << "{\n  \"type\": \"SoundList\",\n  \"sounds\": [\n";
  for (size_t i = 0; i < sounds.size(); ++i) {
    // A fresh generator per sound makes its result independent of its place in the table and of
    // the sounds before it.
    Rng rng(Hash(sounds[i].name));
    Buffer b = sounds[i].make(rng);
    std::string file = sounds[i].name + ".wav";
    if (!WriteWav(dir + "/" + file, b)) {
      std::cerr << "soundgen: cannot write " << dir << "/" << file << "\n";
      return 1;
    }
    char line[512];
    const Play& p = sounds[i].play;
    // The whole entry has to fit in 512 bytes, since snprintf cuts off anything longer. %g prints
    // a float such as 0.15f as 0.15, and the comma is left out after the last entry to keep the
    // JSON valid.
    std::snprintf(line, sizeof line,
                  "    {\"name\": \"%s\", \"clip\": \"sounds/%s\", \"seconds\": %.3f, \"loop\": %s, \"volume\": %g, "
                  "\"pitchRandomize\": %g, \"use3Daudio\": %s, \"maxDis\": %g}%s\n",
                  sounds[i].name.c_str(), file.c_str(), static_cast<double>(b.frames()) / b.rate,
                  sounds[i].loop ? "true" : "false", static_cast<double>(p.volume), static_cast<double>(p.pitchRandomize),
                  p.use3Daudio ? "true" : "false", static_cast<double>(p.maxDis), i + 1 < sounds.size() ? "," : "");
    json << line;
  }
  json << "  ]\n}\n";
  // Written last, so a run that fails on a WAV file doesn't produce a new list.
  std::ofstream(dir + "/sounds.json") << json.str();
  return 0;
}
