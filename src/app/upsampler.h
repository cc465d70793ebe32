// Doubles the rate of a mono stream: the music is synthesised at half the device's rate, and this
// costs a few multiplications a sample where a general resampler costs dozens.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace app {

class Upsampler2x {
 public:
  // Input samples each side of a new in-between sample.
  static constexpr int Taps = 8;
  // How many input samples the output lags behind the input.
  static constexpr int Delay = Taps;

  Upsampler2x() {
    // A windowed sinc at the half-way points (a Blackman window over the 2 * Taps inputs), scaled
    // so that a constant passes unchanged.
    constexpr double Pi = 3.14159265358979323846;
    double sum = 0;
    for (int j = 0; j < Taps; ++j) {
      const double x = j + 0.5;
      const double w = 0.42 + 0.5 * std::cos(Pi * x / Taps) + 0.08 * std::cos(2 * Pi * x / Taps);
      coef_[static_cast<size_t>(j)] = static_cast<float>(std::sin(Pi * x) / (Pi * x) * w);
      sum += 2 * coef_[static_cast<size_t>(j)];
    }
    for (float& c : coef_) c = static_cast<float>(c / sum);
  }

  // Appends two output samples for each input sample to `out`, `Delay` input samples late.
  void Process(const float* in, size_t count, std::vector<float>& out) {
    for (size_t i = 0; i < count; ++i) {
      // The window holds the last 2 * Taps inputs; the sample Taps back is the centre.
      std::copy(window_.begin() + 1, window_.end(), window_.begin());
      window_.back() = in[i];
      const float centre = window_[Taps - 1];
      float between = 0;
      for (int j = 0; j < Taps; ++j)
        between += coef_[static_cast<size_t>(j)] * (window_[static_cast<size_t>(Taps - 1 - j)] + window_[static_cast<size_t>(Taps + j)]);
      out.push_back(centre);
      out.push_back(between);
    }
  }

 private:
  std::array<float, Taps> coef_{};
  std::array<float, 2 * Taps> window_{};
};

}  // namespace app
