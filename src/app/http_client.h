// The score server client's HTTP calls, in a module of their own (libcorefall-http.so) that the
// game loads only when a server is named: the HTTP library brings TLS, whose libraries would
// otherwise be loaded, relocated and kept in memory at every start. Plain C calls, so the module
// and the game share no C++ objects.
#pragma once
#include <cstddef>

extern "C" {

// A client for `url` (scheme, host and port), or null.
void* corefall_http_open(const char* url);
// Sends one request and waits for its answer; `take` gets the answer's body. Returns the status,
// 0 when there was no answer (offline, refused, timed out). `token` (may be empty) goes out as a
// bearer token; `body` is sent as JSON with a POST.
int corefall_http_request(void* client, const char* method, const char* path, const char* token, const char* body,
                          size_t bodySize, void (*take)(void* to, const char* data, size_t size), void* to);
void corefall_http_close(void* client);

}
