// The seedable random source: uniform integers and floats in a range.
#pragma once
#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  explicit Random(uint64_t seed = 0x5eed) : gen_(seed), seed_(seed) {}
  void Seed(uint64_t seed) {
    gen_.seed(seed);
    seed_ = seed;
    fresh_ = true;
  }
  uint64_t SeedValue() const { return seed_; }
  // Nothing was drawn since the last seed: the source is exactly the seed's.
  bool Fresh() const { return fresh_; }
  // Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  // Float in [minInclusive, maxInclusive].
  float Range(float minInclusive, float maxInclusive);
  float Value() { return Range(0.0f, 1.0f); }
  std::mt19937_64& Generator() {
    fresh_ = false;
    return gen_;
  }

 private:
  std::mt19937_64 gen_;
  uint64_t seed_;
  bool fresh_ = true;
};

}  // namespace engine
