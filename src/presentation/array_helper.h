// Small utilities: an in-place shuffle of a list and the "flag not set" test of flag enums.
#pragma once
#include <chrono>
#include <random>
#include <type_traits>
#include <utility>
#include <vector>

class ArrayHelper {
 public:
  // Fisher-Yates from the end with the helper's own generator, seeded once from the time.
  template <class T>
  static void Shuffle(std::vector<T>& list) {
    Shuffle(list, [](int n) { return std::uniform_int_distribution<int>(0, n - 1)(Rng()); });
  }
  // The same walk with `next(n)` giving an integer from 0 to n - 1.
  template <class T, class Next>
  static void Shuffle(std::vector<T>& list, Next&& next) {
    int n = static_cast<int>(list.size());
    while (n > 1) {
      const int k = next(n);
      n -= 1;
      std::swap(list[static_cast<size_t>(k)], list[static_cast<size_t>(n)]);
    }
  }

 private:
  static std::mt19937& Rng() {
    static std::mt19937 rng(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return rng;
  }
};

class EnumExtensions {
 public:
  // True when `enumeration` lacks at least one bit of `flag`.
  template <class E>
  static constexpr bool NoFlag(E enumeration, E flag) {
    using U = std::underlying_type_t<E>;
    return (static_cast<U>(enumeration) & static_cast<U>(flag)) != static_cast<U>(flag);
  }
};
