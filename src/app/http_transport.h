// The desktop's transport to the score server: cpp-httplib on one worker thread, so no request
// ever waits on the frame.
#pragma once
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/server_game_services.h"

namespace app {

class ThreadHttpTransport final : public engine::HttpTransport {
 public:
  explicit ThreadHttpTransport(std::string serverUrl);
  ~ThreadHttpTransport() override;
  void Send(engine::HttpRequest request, std::function<void(engine::HttpResponse)> done) override;

 private:
  void Work();
  std::string url_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<engine::HttpRequest, std::function<void(engine::HttpResponse)>>> queue_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace app
