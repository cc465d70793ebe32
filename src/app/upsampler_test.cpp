// The music's rate doubler: what it keeps, what it makes in between, and its delay.
#include "app/upsampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace app {
namespace {

constexpr double Pi = 3.14159265358979323846;

// The largest difference between the doubled tone and the tone itself at the doubled rate.
double WorstError(double hz, int rate) {
  std::vector<float> in(4000), out;
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(0.8 * std::sin(2 * Pi * hz * i / rate));
  Upsampler2x up;
  up.Process(in.data(), in.size(), out);
  EXPECT_EQ(out.size(), 2 * in.size());
  double worst = 0;
  // Past the start-up, output sample k stands for input time k / 2 - Delay.
  for (size_t k = 200; k < out.size(); ++k) {
    const double t = static_cast<double>(k) / 2 - Upsampler2x::Delay;
    worst = std::max(worst, std::fabs(out[k] - 0.8 * std::sin(2 * Pi * hz * t / rate)));
  }
  return worst;
}

TEST(Upsampler2x, KeepsTheInputAndFillsInBetweenTones) {
  // The inputs come out unchanged, Delay samples late.
  std::vector<float> in = {0.5f, -0.25f, 1.0f, 0.0f, 0.75f}, out;
  in.resize(in.size() + Upsampler2x::Delay, 0.0f);
  Upsampler2x up;
  up.Process(in.data(), in.size(), out);
  for (size_t i = 0; i + Upsampler2x::Delay < in.size(); ++i) EXPECT_EQ(out[2 * (i + Upsampler2x::Delay)], in[i]);
  // A constant stays constant in between.
  std::vector<float> flat(64, 0.3f), flatOut;
  Upsampler2x still;
  still.Process(flat.data(), flat.size(), flatOut);
  for (size_t k = 4 * Upsampler2x::Delay; k < flatOut.size(); ++k) EXPECT_NEAR(flatOut[k], 0.3f, 1e-3f) << k;
  // Tones across the music's range are rebuilt at the doubled rate, with their mirror images
  // above the old rate's limit left out (those would show as a large error).
  for (const double hz : {110.0, 1000.0, 3000.0, 6000.0}) EXPECT_LT(WorstError(hz, 22050), 0.01) << hz << " Hz";
}

}  // namespace
}  // namespace app
