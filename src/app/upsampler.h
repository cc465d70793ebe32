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
    while (count > 0) {
      const size_t n = std::min(count, Chunk);
      // x holds the last 2 * Taps - 1 inputs before this chunk, then the chunk: input i's window
      // is x[i .. i + 2 * Taps - 1], its centre x[i + Taps - 1].
      std::copy(in, in + n, x_.begin() + History);
      // Each in-between sample sums its taps in order (the inner loop unrolls), and the loop over
      // the samples runs in vector registers, writing the pairs out as it goes.
      const size_t at = out.size();
      out.resize(at + 2 * n);
      float* o = out.data() + at;
      const float* x = x_.data();
      for (size_t i = 0; i < n; ++i) {
        float between = 0.0f;
        for (int j = 0; j < Taps; ++j) between += coef_[static_cast<size_t>(j)] * (x[i + Taps - 1 - j] + x[i + Taps + j]);
        o[2 * i] = x[i + Taps - 1];
        o[2 * i + 1] = between;
      }
      std::copy(x_.begin() + static_cast<std::ptrdiff_t>(n), x_.begin() + static_cast<std::ptrdiff_t>(n + History), x_.begin());
      in += n;
      count -= n;
    }
  }

 private:
  static constexpr size_t History = 2 * Taps - 1;
  static constexpr size_t Chunk = 512;
  std::array<float, Taps> coef_{};
  std::array<float, History + Chunk> x_{};
};

}  // namespace app
