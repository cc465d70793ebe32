#include "app/http_transport.h"

#include <httplib.h>

namespace app {

ThreadHttpTransport::ThreadHttpTransport(std::string serverUrl) : url_(std::move(serverUrl)), worker_([this] { Work(); }) {}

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
  httplib::Client client(url_);
  client.set_connection_timeout(3, 0);
  // A post waits for the server's replay of the run.
  client.set_read_timeout(30, 0);
  client.set_write_timeout(10, 0);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  for (;;) {
    std::pair<engine::HttpRequest, std::function<void(engine::HttpResponse)>> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    const engine::HttpRequest& r = job.first;
    httplib::Headers headers;
    if (!r.token.empty()) headers.emplace("Authorization", "Bearer " + r.token);
    const httplib::Result result = r.method == "POST" ? client.Post(r.path.c_str(), headers, r.body, "application/json")
                                                      : client.Get(r.path.c_str(), headers);
    engine::HttpResponse response;
    if (result) {
      response.status = result->status;
      response.body = result->body;
    }
    if (job.second) job.second(std::move(response));
  }
}

}  // namespace app
