// Synthesised sound effects: each effect is a few voices (swept sines, FM bells, filtered noise)
// with their own envelopes, summed, low-passed where they would sound harsh, and faded at the end.
#include "presentation/sound_catalog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sound {

namespace {

constexpr int Rate = 44100;
constexpr double TwoPi = 6.283185307179586;

struct Noise {
  uint32_t state = 0x1234567u;  // a fixed generator: the same clip every start
  float Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.0f;
  }
};

// One-pole low-pass whose cutoff may move.
struct LowPass {
  float y = 0;
  float Step(float x, double cutoff) {
    const float a = static_cast<float>(1.0 - std::exp(-TwoPi * cutoff / Rate));
    y += a * (x - y);
    return y;
  }
};

float Env(double t, double attack, double decay) {
  if (t < attack) return static_cast<float>(t / attack);
  return static_cast<float>(std::exp(-(t - attack) / decay));
}

// A sine whose frequency may change over time, its phase integrated sample by sample.
struct Sweep {
  double phase = 0;
  float Step(double hz) {
    phase += hz / Rate;
    if (phase > 1) phase -= 1;
    return static_cast<float>(std::sin(TwoPi * phase));
  }
};

// An FM bell: bright at the strike, mellow as it rings.
float Bell(double t, double hz, double decay, double ratio = 3.5, double index = 2.0) {
  if (t < 0) return 0;
  const double mod = index * std::exp(-t / (decay * 0.3)) * std::sin(TwoPi * hz * ratio * t);
  return static_cast<float>(std::min(1.0, t / 0.002) * std::exp(-t / decay) * std::sin(TwoPi * hz * t + mod));
}

using Render = std::vector<float> (*)(int count);

// A soft wooden tick: the click of a shape turning or settling, and of the UI.
std::vector<float> Click2(int count) {
  std::vector<float> out(static_cast<size_t>(count));
  Noise n;
  Sweep body;
  LowPass lp;
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / Rate;
    const float tone = body.Step(1500 * std::exp(-t / 0.03) + 700) * Env(t, 0.001, 0.022);
    const float tick = lp.Step(n.Next(), 5000) * Env(t, 0.0005, 0.004);
    out[static_cast<size_t>(i)] = 0.55f * tone + 0.5f * tick;
  }
  return out;
}

// The board turning: a short airy swish with a soft tone riding up on it.
std::vector<float> Click3(int count) {
  std::vector<float> out(static_cast<size_t>(count));
  Noise n;
  Sweep tone;
  LowPass lp, hp;
  const double len = static_cast<double>(count) / Rate;
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / Rate;
    const double u = t / len;
    const float x = n.Next();
    const float band = lp.Step(x, 600 + 3800 * u) - hp.Step(x, 300 + 1200 * u);
    const float swish = band * static_cast<float>(std::sin(3.14159 * u)) * 0.9f;
    const float t1 = tone.Step(520 + 380 * u) * Env(t, 0.01, 0.05) * 0.35f;
    out[static_cast<size_t>(i)] = swish + t1;
  }
  return out;
}

// A ring collapsing: a deep thump, a crackling burst that darkens as it fades, and a rising
// three-note chime that says "well done".
std::vector<float> Explosion(int count) {
  std::vector<float> out(static_cast<size_t>(count));
  Noise n;
  Sweep thump;
  LowPass crackle, rumble;
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / Rate;
    const float low = thump.Step(45 + 95 * std::exp(-t / 0.06)) * Env(t, 0.002, 0.16);
    const float x = n.Next();
    const float burst = crackle.Step(x, 600 + 5200 * std::exp(-t / 0.12)) * Env(t, 0.001, 0.22);
    const float body = rumble.Step(x, 180) * Env(t, 0.01, 0.35) * 2.5f;
    const float chime = 0.22f * Bell(t - 0.04, 784, 0.45) + 0.2f * Bell(t - 0.11, 988, 0.45) +
                        0.2f * Bell(t - 0.18, 1175, 0.6);
    out[static_cast<size_t>(i)] = 0.75f * low + 0.55f * burst + 0.35f * body + chime;
  }
  return out;
}

// A new part of the core appearing: a glassy rising pair of bells with a shimmer.
std::vector<float> NewElement(int count) {
  std::vector<float> out(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / Rate;
    const float a = Bell(t, 1047, 0.35, 2.0, 1.2);
    const float b = Bell(t - 0.09, 1568, 0.4, 2.0, 1.2);
    const float shimmer = Bell(t - 0.16, 2093, 0.3, 1.5, 0.6) * static_cast<float>(0.6 + 0.4 * std::sin(TwoPi * 9 * t));
    out[static_cast<size_t>(i)] = 0.35f * a + 0.32f * b + 0.18f * shimmer;
  }
  return out;
}

// The bomb chosen: a falling whistle over a fizzing fuse.
std::vector<float> DropBomb(int count) {
  std::vector<float> out(static_cast<size_t>(count));
  Noise n;
  Sweep whistle;
  LowPass fizz;
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / Rate;
    const float w = whistle.Step(std::max(180.0, 1400 - 1800 * t)) * Env(t, 0.02, 0.3) * 0.4f;
    const float x = n.Next();
    const float f = (x - fizz.Step(x, 2500)) * Env(t, 0.005, 0.18) * 0.25f * (n.Next() > 0.6f ? 1.0f : 0.3f);
    out[static_cast<size_t>(i)] = w + f;
  }
  return out;
}

struct Recipe {
  const char* path;
  float seconds;
  Render render;
  float peak;  // loudest sample after mastering
};

const std::vector<Recipe>& Recipes() {
  static const std::vector<Recipe> recipes = {
      {"AudioFX/ButtonClick2", 0.08f, Click2, 0.7f},
      {"AudioFX/ButtonClick3", 0.16f, Click3, 0.6f},
      // Waves of these overlap at the end of a run: headroom keeps them from clipping.
      {"AudioFX/CircleExplosion", 1.2f, Explosion, 0.62f},
      {"AudioFX/NewMapElement", 0.7f, NewElement, 0.6f},
      {"AudioFX/DropBomb", 0.6f, DropBomb, 0.65f},
  };
  return recipes;
}

}  // namespace

const std::vector<std::string>& EffectPaths() {
  static const std::vector<std::string> paths = [] {
    std::vector<std::string> p;
    for (const auto& r : Recipes()) p.push_back(r.path);
    return p;
  }();
  return paths;
}

std::vector<float> Synthesize(const std::string& path) {
  for (const auto& r : Recipes()) {
    if (path != r.path) continue;
    const int count = static_cast<int>(r.seconds * Rate);
    std::vector<float> out = r.render(count);
    float peak = 1e-6f;
    for (float s : out) peak = std::max(peak, std::fabs(s));
    const float gain = r.peak / peak;
    for (int i = 0; i < count; ++i) {
      // A short fade at the end keeps every clip free of clicks.
      const float tail = std::min(1.0f, static_cast<float>(count - i) / (Rate * 0.008f));
      out[static_cast<size_t>(i)] = std::clamp(out[static_cast<size_t>(i)] * gain * tail, -1.0f, 1.0f);
    }
    return out;
  }
  return {};
}

void RegisterSounds(engine::Resources& resources, bool withSamples) {
  for (const auto& r : Recipes()) {
    engine::AudioClip clip;
    clip.path = r.path;
    clip.duration = r.seconds;
    clip.sampleRate = Rate;
    if (withSamples) clip.samples = Synthesize(r.path);
    resources.AddClip(std::move(clip));
  }
}

}  // namespace sound
