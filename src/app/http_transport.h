// The desktop's transport to the score server: the client module's calls (cpp-httplib) on one
// worker thread, so no request ever waits on the frame.
#pragma once
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "engine/server_game_services.h"

namespace app {

class ThreadHttpTransport final : public engine::HttpTransport {
 public:
  explicit ThreadHttpTransport(std::string serverUrl);
  ~ThreadHttpTransport() override;
  void Send(engine::HttpRequest request, std::function<void(engine::HttpResponse)> done) override;

 private:
  // The client's calls, loaded once; an error says why they are missing.
  struct Calls {
    void* (*open)(const char*) = nullptr;
    int (*request)(void*, const char*, const char*, const char*, const char*, size_t,
                   void (*)(void*, const char*, size_t), void*) = nullptr;
    void (*close)(void*) = nullptr;
    std::string error;
    bool ok() const { return open && request && close; }
  };
  static const Calls& LoadCalls();
  void Work();
  std::string url_;
  const Calls& calls_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<engine::HttpRequest, std::function<void(engine::HttpResponse)>>> queue_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace app
