// A running hash of what a frame draws (FNV-1a over each field as one word): drawables add their
// own drawn fields, and an unchanged hash means an unchanged picture.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "engine/math.h"

namespace engine {

struct Sprite;

class DrawHasher {
 public:
  // Mixed once more, so that fields of the last words reach every bit.
  uint64_t value() const { return (h_ ^ (h_ >> 31)) * 0x9e3779b97f4a7c15ull; }

  // Fields go in whole words; text goes in bytes.
  void Word(uint64_t v) { h_ = (h_ ^ v) * 1099511628211ull; }
  void Bytes(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) Word(p[i]);
  }
  void Add(bool v) { Word(v ? 1 : 2); }
  void Add(int v) { Word(static_cast<uint32_t>(v)); }
  void Add(int64_t v) { Word(static_cast<uint64_t>(v)); }
  void Add(uint64_t v) { Word(v); }
  void Add(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Word(bits);
  }
  void Add(const void* p) { Word(reinterpret_cast<uintptr_t>(p)); }
  void Add(const std::string& s) {
    Add(static_cast<uint64_t>(s.size()));
    Bytes(s.data(), s.size());
  }
  void Add(Vector2 v) {
    Add(v.x);
    Add(v.y);
  }
  void Add(Vector3 v) {
    Add(v.x);
    Add(v.y);
    Add(v.z);
  }
  void Add(const Color& c) {
    Add(c.r);
    Add(c.g);
    Add(c.b);
    Add(c.a);
  }
  template <class E>
    requires std::is_enum_v<E>
  void Add(E e) {
    Add(static_cast<int>(e));
  }

 private:
  uint64_t h_ = 1469598103934665603ull;
};

}  // namespace engine
