#include "app/http_transport.h"

#include <SDL.h>

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "app/http_client.h"
#include "engine/context.h"

// A program that links the client's calls in (the server's tests) uses them as they are; the
// game has them from its module.
#pragma weak corefall_http_open
#pragma weak corefall_http_request
#pragma weak corefall_http_close

namespace app {

namespace {

#ifndef COREFALL_HTTP_MODULE_FROM_BIN
#define COREFALL_HTTP_MODULE_FROM_BIN "../lib/corefall"
#endif
constexpr const char* ModuleName = "libcorefall-http.so";

std::string ProgramDir() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  const std::string p(path, static_cast<size_t>(n));
  const auto slash = p.rfind('/');
  return slash == std::string::npos ? "." : p.substr(0, slash);
}

}  // namespace

const ThreadHttpTransport::Calls& ThreadHttpTransport::LoadCalls() {
  static const Calls calls = [] {
    Calls c;
    if (corefall_http_open && corefall_http_request && corefall_http_close) {
      c.open = corefall_http_open;
      c.request = corefall_http_request;
      c.close = corefall_http_close;
      return c;
    }
    // Beside the program in the build tree, in the library folder once installed; never from a
    // folder the environment names.
    const std::string dir = ProgramDir();
    void* module = nullptr;
    for (const std::string& path : {dir + "/" + ModuleName, dir + "/" COREFALL_HTTP_MODULE_FROM_BIN "/" + ModuleName}) {
      module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (module) break;
      const char* why = dlerror();
      c.error += (c.error.empty() ? "" : "; ") + (why ? std::string(why) : path + ": cannot be loaded");
    }
    if (!module) return c;
    c.open = reinterpret_cast<decltype(c.open)>(dlsym(module, "corefall_http_open"));
    c.request = reinterpret_cast<decltype(c.request)>(dlsym(module, "corefall_http_request"));
    c.close = reinterpret_cast<decltype(c.close)>(dlsym(module, "corefall_http_close"));
    if (!c.ok()) c.error = std::string(ModuleName) + " lacks the client's calls";
    return c;
  }();
  return calls;
}

ThreadHttpTransport::ThreadHttpTransport(std::string serverUrl) : url_(std::move(serverUrl)), calls_(LoadCalls()) {
  if (!calls_.ok())
    engine::Ctx().log.Error("The score server client cannot be loaded (" + calls_.error +
                            "); runs and boards wait on this device");
  worker_ = std::thread([this] { Work(); });
}

ThreadHttpTransport::~ThreadHttpTransport() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();  // unsent requests stay unsent: the posts among them wait in the store
  }
  wake_.notify_all();
  worker_.join();
}

void ThreadHttpTransport::Send(engine::HttpRequest request, std::function<void(engine::HttpResponse)> done) {
  {
    std::lock_guard lock(mutex_);
    queue_.emplace_back(std::move(request), std::move(done));
  }
  wake_.notify_one();
}

void ThreadHttpTransport::Work() {
  // Without the client every request goes unanswered, as when offline: posts wait in the store.
  void* client = calls_.ok() ? calls_.open(url_.c_str()) : nullptr;
  for (;;) {
    std::pair<engine::HttpRequest, std::function<void(engine::HttpResponse)>> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) break;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    const engine::HttpRequest& r = job.first;
    engine::HttpResponse response;
    if (client) {
      auto take = [](void* to, const char* data, size_t size) { static_cast<std::string*>(to)->assign(data, size); };
      response.status = calls_.request(client, r.method.c_str(), r.path.c_str(), r.token.c_str(), r.body.data(),
                                       r.body.size(), take, &response.body);
    }
    if (job.second) job.second(std::move(response));
    // A still screen sleeps in SDL_WaitEventTimeout for up to a second: the answer wakes it, so
    // what it brings (a board, a posted score) shows at once.
    SDL_Event wake{};
    wake.type = SDL_USEREVENT;
    SDL_PushEvent(&wake);
  }
  if (client) calls_.close(client);
}

}  // namespace app
