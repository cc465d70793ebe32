#ifdef __EMSCRIPTEN__
#include "app/web_http_transport.h"

#include <emscripten.h>

#include <cstdlib>

// From web/library_corefall.js.
extern "C" void corefall_fetch(int id, const char* method, const char* url, const char* body, const char* token);
extern "C" char* corefall_page_server();

namespace app {

namespace {
// The live transport (one per game): answers for a transport gone are dropped.
WebHttpTransport* live = nullptr;
int lastId = 0;
}  // namespace

WebHttpTransport::WebHttpTransport(std::string serverUrl) : url_(std::move(serverUrl)) { live = this; }

WebHttpTransport::~WebHttpTransport() {
  if (live == this) live = nullptr;
}

void WebHttpTransport::Send(engine::HttpRequest request, std::function<void(engine::HttpResponse)> done) {
  queue_.emplace_back(std::move(request), std::move(done));
  Next();
}

void WebHttpTransport::Next() {
  if (sentId_ != 0 || queue_.empty()) return;
  sentId_ = ++lastId;
  const engine::HttpRequest& r = queue_.front().first;
  corefall_fetch(sentId_, r.method.c_str(), (url_ + r.path).c_str(), r.body.c_str(), r.token.c_str());
}

void WebHttpTransport::Answered(int id, int status, std::string body) {
  if (!live || id != live->sentId_ || live->queue_.empty()) return;
  auto done = std::move(live->queue_.front().second);
  live->queue_.pop_front();
  live->sentId_ = 0;
  if (done) done({status, std::move(body)});
  if (live) live->Next();
}

std::string PageServerUrl() {
  char* text = corefall_page_server();
  if (!text) return "";
  std::string url = text;
  std::free(text);
  return url;
}

}  // namespace app

// The page's fetch has an answer; `body` was allocated for this call and is freed here.
extern "C" EMSCRIPTEN_KEEPALIVE void corefall_http_done(int id, int status, char* body) {
  std::string text = body ? body : "";
  std::free(body);
  app::WebHttpTransport::Answered(id, status, std::move(text));
}
#endif
