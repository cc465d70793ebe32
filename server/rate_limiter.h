// Token buckets by key (a player, an address): each request takes one token; tokens come back at
// a steady rate up to a burst. Thread-safe.
#pragma once
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  RateLimiter(double perSecond, double burst, size_t maxKeys = 100000);
  // True when the request may go ahead; `retryAfter` then untouched, else the seconds to wait.
  bool Allow(const std::string& key, Clock::time_point now, double* retryAfter = nullptr);
  bool Allow(const std::string& key, double* retryAfter = nullptr) { return Allow(key, Clock::now(), retryAfter); }

 private:
  struct Bucket {
    double tokens;
    Clock::time_point last;
  };
  double rate_;
  double burst_;
  size_t maxKeys_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace server
