// The desktop's score server transport, as the frame loop meets it.
#include "app/http_transport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>

#include "engine/context.h"

namespace {

// A still screen sleeps in SDL_WaitEventTimeout: an answer from the worker thread must wake it,
// or a board or posted score would show only when the sleep runs out.
TEST(ThreadHttpTransport, AnAnswerWakesTheSleepingLoop) {
  engine::ScopedTestContext ctx;
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  std::atomic<bool> answered{false};
  {
    // Nothing listens on the discard port here: the request fails at once, and a failed request
    // is an answer too (the services keep the post for later).
    app::ThreadHttpTransport transport("http://127.0.0.1:9");
    engine::HttpRequest request;
    request.method = "GET";
    request.path = "/v1/boards/1";
    transport.Send(request, [&](engine::HttpResponse) { answered = true; });
    SDL_Event e{};
    ASSERT_EQ(SDL_WaitEventTimeout(&e, 20000), 1) << "the answer did not wake the loop";
    EXPECT_EQ(e.type, SDL_USEREVENT);
    EXPECT_TRUE(answered);
  }
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

}  // namespace
