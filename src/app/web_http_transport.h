// The browser's transport to the score server: the page's fetch, one request at a time in the
// order sent; answers come back on the page's own event loop, never inside a frame. Browser build
// only.
#pragma once
#ifdef __EMSCRIPTEN__
#include <deque>
#include <string>

#include "engine/server_game_services.h"

namespace app {

class WebHttpTransport final : public engine::HttpTransport {
 public:
  explicit WebHttpTransport(std::string serverUrl);
  // Answers still on their way are dropped.
  ~WebHttpTransport() override;
  void Send(engine::HttpRequest request, std::function<void(engine::HttpResponse)> done) override;
  // From the page: the answer of request `id` (status 0: no answer).
  static void Answered(int id, int status, std::string body);

 private:
  void Next();
  std::string url_;
  std::deque<std::pair<engine::HttpRequest, std::function<void(engine::HttpResponse)>>> queue_;
  int sentId_ = 0;  // the request on its way, 0 for none
};

// The score server the page names: its `?server=` query parameter, else a `corefallServer` global
// the page set; empty when it names none.
std::string PageServerUrl();

}  // namespace app
#endif
