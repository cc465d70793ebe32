// libcorefall-http.so: the score server client's requests through cpp-httplib.
#include <httplib.h>

#include <string>

#include "app/http_client.h"

extern "C" {

// Keeps one httplib client behind an opaque handle: open creates and configures it, each request
// blocks on it until there is an answer or a failure, and close deletes it.
void* corefall_http_open(const char* url) {
  auto* client = new httplib::Client(url);
  client->set_connection_timeout(3, 0);
  // A post waits for the server's replay of the run.
  client->set_read_timeout(30, 0);
  client->set_write_timeout(10, 0);
  client->set_keep_alive(true);
  client->set_tcp_nodelay(true);
  return client;
}

int corefall_http_request(void* handle, const char* method, const char* path, const char* token, const char* body,
                          size_t bodySize, void (*take)(void* to, const char* data, size_t size), void* to) {
  auto* client = static_cast<httplib::Client*>(handle);
  httplib::Headers headers;
  if (token && *token) headers.emplace("Authorization", std::string("Bearer ") + token);
  const std::string m = method ? method : "GET";
  // Any method other than POST goes out as a GET, without the body.
  const httplib::Result result = m == "POST" ? client->Post(path, headers, std::string(body, bodySize), "application/json")
                                             : client->Get(path, headers);
  if (!result) return 0;
  // The bytes belong to the local result, so the callback must copy them before it returns. Error
  // statuses such as 404 deliver their body too.
  if (take) take(to, result->body.data(), result->body.size());
  return result->status;
}

void corefall_http_close(void* client) { delete static_cast<httplib::Client*>(client); }

}
