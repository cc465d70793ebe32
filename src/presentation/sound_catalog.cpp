// Synthesised sound effects.
#include "presentation/sound_catalog.h"

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <functional>

namespace sound {

namespace {

constexpr int Rate = 44100;
constexpr double TwoPi = 6.283185307179586;

struct Recipe {
  const char* path;
  float seconds;
  std::function<float(double t, uint32_t& noise)> voice;
};

float Noise(uint32_t& state) {
  state = state * 1664525u + 1013904223u;  // a fixed generator: the same clip every start
  return static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.0f;
}

float Env(double t, double attack, double decay) {
  if (t < attack) return static_cast<float>(t / attack);
  return static_cast<float>(std::exp(-(t - attack) / decay));
}

const std::vector<Recipe>& Recipes() {
  static const std::vector<Recipe> recipes = {
      {"AudioFX/ButtonClick2", 0.09f,
       [](double t, uint32_t& n) {
         return Env(t, 0.002, 0.018) * (0.6f * static_cast<float>(std::sin(TwoPi * 1250 * t)) + 0.25f * Noise(n));
       }},
      {"AudioFX/ButtonClick3", 0.12f,
       [](double t, uint32_t&) {
         const double f = 620 + 500 * t / 0.12;  // a short rising blip for a board turn
         return Env(t, 0.004, 0.03) * 0.55f * static_cast<float>(std::sin(TwoPi * f * t));
       }},
      {"AudioFX/CircleExplosion", 0.9f,
       [](double t, uint32_t& n) {
         const float thump = Env(t, 0.005, 0.12) * static_cast<float>(std::sin(TwoPi * (90 - 40 * t) * t));
         const float hiss = Env(t, 0.01, 0.25) * Noise(n) * 0.45f;
         const float shimmer = Env(t, 0.02, 0.35) * 0.25f * static_cast<float>(std::sin(TwoPi * 880 * t) *
                                                                                  std::sin(TwoPi * 3 * t));
         return 0.8f * thump + hiss + shimmer;
       }},
      {"AudioFX/NewMapElement", 0.35f,
       [](double t, uint32_t&) {
         const double f = t < 0.12 ? 660 : 990;  // two rising notes
         return Env(t < 0.12 ? t : t - 0.12, 0.005, 0.08) * 0.45f * static_cast<float>(std::sin(TwoPi * f * t));
       }},
      {"AudioFX/DropBomb", 0.5f,
       [](double t, uint32_t&) {
         const double f = 900 - 1300 * t;  // a falling whistle
         return Env(t, 0.01, 0.25) * 0.4f * static_cast<float>(std::sin(TwoPi * std::max(120.0, f) * t));
       }},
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
    std::vector<float> out(static_cast<size_t>(count));
    uint32_t noise = 0x1234567u;
    for (int i = 0; i < count; ++i) {
      const double t = static_cast<double>(i) / Rate;
      // A short fade at the end keeps every clip free of clicks.
      const float tail = std::min(1.0f, static_cast<float>(count - i) / (Rate * 0.005f));
      out[static_cast<size_t>(i)] = std::clamp(r.voice(t, noise) * tail, -1.0f, 1.0f);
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
