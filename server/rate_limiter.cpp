/*
 * Tokens refill lazily: `Allow` works out what a key has regained since its last call, under one
 * mutex, so no timer runs.
 */
#include "rate_limiter.h"

#include <algorithm>

namespace server {

RateLimiter::RateLimiter(double perSecond, double burst, size_t maxKeys)
    : rate_(perSecond), burst_(std::max(1.0, burst)), maxKeys_(maxKeys) {}

bool RateLimiter::Allow(const std::string& key, Clock::time_point now, double* retryAfter) {
  std::lock_guard lock(mutex_);
  if (buckets_.size() >= maxKeys_ && !buckets_.count(key)) {
    // Full buckets hold no information: dropping them bounds the memory a flood of keys can take.
    std::erase_if(buckets_, [&](const auto& entry) {
      const double seconds = std::chrono::duration<double>(now - entry.second.last).count();
      return entry.second.tokens + seconds * rate_ >= burst_;
    });
  }
  auto [it, added] = buckets_.try_emplace(key, Bucket{burst_, now});
  Bucket& b = it->second;
  if (!added) {
    const double seconds = std::chrono::duration<double>(now - b.last).count();
    // With rate 2 and burst 5, 0.5 tokens become 2.5 after a second; a `now` before `last` adds
    // nothing.
    b.tokens = std::min(burst_, b.tokens + std::max(0.0, seconds) * rate_);
    b.last = now;
  }
  if (b.tokens >= 1.0) {
    b.tokens -= 1.0;
    return true;
  }
  // At 0.25 tokens and rate 0.5 the wait is 1.5 seconds.
  if (retryAfter) *retryAfter = rate_ > 0 ? (1.0 - b.tokens) / rate_ : 60.0;
  return false;
}

}  // namespace server
