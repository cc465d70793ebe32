// The simulator's operator new and delete. Every game it plays builds a whole scene (hundreds of
// board cells, each a few small objects) from a fresh context and drops it again, and a landing's
// sequences make and drop thousands of small blocks more: the general-purpose allocator spent a
// fifth of the simulator's time on them. Small blocks come from per-thread free lists of 16-byte
// size classes, cut from 64 KiB slabs, and go back to those lists; slabs are never handed back,
// as the simulator's peak stays a few MB. Larger blocks go to malloc. A 16-byte header before
// each block (which keeps the blocks 16-byte aligned) says which.
//
// Sanitizer builds keep their own operators, which check every block.
#if defined(__SANITIZE_ADDRESS__)
#define COREFALL_SMALL_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define COREFALL_SMALL_BLOCKS 0
#endif
#endif
#ifndef COREFALL_SMALL_BLOCKS
#define COREFALL_SMALL_BLOCKS 1
#endif

#if COREFALL_SMALL_BLOCKS
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

constexpr size_t Header = 16;
constexpr size_t Step = 16;
constexpr size_t Classes = 32;  // blocks of up to 512 bytes
constexpr size_t SlabBytes = 64 * 1024;
constexpr uint32_t Large = 0xFFFFFFFFu;

struct FreeBlock {
  FreeBlock* next;
};

// Zero-initialised and without a constructor, so that it works before main and on any thread.
struct Pools {
  FreeBlock* free[Classes];
  char* slab;
  size_t slabLeft;
};
thread_local Pools pools;

void* Allocate(size_t n) {
  const size_t c = n == 0 ? 0 : (n - 1) / Step;
  if (c >= Classes) {
    auto* p = static_cast<char*>(std::malloc(n + Header));
    if (!p) throw std::bad_alloc();
    *reinterpret_cast<uint32_t*>(p) = Large;
    return p + Header;
  }
  Pools& pl = pools;
  if (FreeBlock* b = pl.free[c]) {
    pl.free[c] = b->next;
    return b;
  }
  const size_t bytes = Header + (c + 1) * Step;
  if (pl.slabLeft < bytes) {
    pl.slab = static_cast<char*>(std::malloc(SlabBytes));
    if (!pl.slab) {
      pl.slabLeft = 0;
      throw std::bad_alloc();
    }
    pl.slabLeft = SlabBytes;
  }
  char* p = pl.slab;
  pl.slab += bytes;
  pl.slabLeft -= bytes;
  *reinterpret_cast<uint32_t*>(p) = static_cast<uint32_t>(c);
  return p + Header;
}

void Release(void* block) noexcept {
  if (!block) return;
  char* p = static_cast<char*>(block) - Header;
  const uint32_t c = *reinterpret_cast<const uint32_t*>(p);
  if (c == Large) {
    std::free(p);
    return;
  }
  auto* b = static_cast<FreeBlock*>(block);
  b->next = pools.free[c];
  pools.free[c] = b;
}

}  // namespace

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
#endif
