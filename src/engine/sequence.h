// Resumable sequences as C++20 coroutines. A sequence runs at once up to its first suspension when
// started; it can co_await the next frame, seconds on the frame clock, a condition, or a nested
// sequence (it continues when that one ends). It is started on a host object and stops when the
// host is destroyed or deactivated.
//
//   engine::Sequence Blink(GameObject* o) {
//     o->SetActive(false);
//     co_await engine::WaitSeconds(0.5);
//     o->SetActive(true);
//   }
//   engine::StartSequence(host, Blink(o));
#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/coro.h"
#include "engine/object.h"

namespace engine {

class Sequence;

namespace detail {

struct Wait {
  enum class Kind { None, NextFrame, Seconds, Condition, Child };
  Kind kind = Kind::None;
  int64_t suspendedFrame = 0;
  double untilTime = 0;
  std::function<bool()> condition;
};

struct SequencePromise {
  Wait wait;
  coro::coroutine_handle<SequencePromise> child;  // nested sequence this one awaits
  coro::coroutine_handle<> continuation;          // the sequence awaiting this one
  std::exception_ptr error;

  Sequence get_return_object() noexcept;
  coro::suspend_always initial_suspend() noexcept { return {}; }
  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    coro::coroutine_handle<> await_suspend(coro::coroutine_handle<SequencePromise> h) noexcept {
      auto cont = h.promise().continuation;
      return cont ? cont : coro::noop_coroutine();
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void return_void() noexcept {}
  void unhandled_exception() noexcept { error = std::current_exception(); }
  // Awaiting a plain value of these types goes through the awaiters below.
};

bool IsReady(const Wait& w);
void MarkSuspended(Wait& w, Wait::Kind kind);

}  // namespace detail

// A move-only owner of one coroutine frame.
class Sequence {
 public:
  using promise_type = detail::SequencePromise;
  using Handle = coro::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : h_(h) {}
  Sequence(Sequence&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = o.h_;
      o.h_ = nullptr;
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() { Reset(); }

  bool valid() const { return static_cast<bool>(h_); }
  bool done() const { return !h_ || h_.done(); }
  Handle handle() const { return h_; }

  // Awaiting a sequence runs it nested: it starts at once and the awaiter continues when it ends.
  struct Awaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    coro::coroutine_handle<> await_suspend(Handle parent) noexcept {
      parent.promise().child = child;
      parent.promise().wait.kind = detail::Wait::Kind::Child;
      child.promise().continuation = parent;
      return child;
    }
    void await_resume() const {
      if (!child) return;
      auto& pp = child.promise();
      (void)pp;
      if (pp.continuation) {
        auto parent = Handle::from_address(pp.continuation.address());
        parent.promise().child = nullptr;
        parent.promise().wait.kind = detail::Wait::Kind::None;
      }
      if (pp.error) std::rethrow_exception(pp.error);
    }
  };
  Awaiter operator co_await() & noexcept { return {h_}; }
  Awaiter operator co_await() && noexcept { return {h_}; }

 private:
  void Reset() {
    if (h_) h_.destroy();
    h_ = nullptr;
  }
  Handle h_;
};

inline Sequence detail::SequencePromise::get_return_object() noexcept {
  return Sequence(Sequence::Handle::from_promise(*this));
}

// co_await NextFrame(): continue on the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) noexcept { detail::MarkSuspended(h.promise().wait, detail::Wait::Kind::NextFrame); }
  void await_resume() const noexcept {}
};

// co_await WaitSeconds(s): continue on the first later frame at which s seconds of frame clock
// have passed.
struct WaitSeconds {
  double seconds;
  explicit WaitSeconds(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) noexcept;
  void await_resume() const noexcept {}
};

// co_await WaitUntil(pred): continue as soon as pred holds (at once when it already does).
struct WaitUntil {
  std::function<bool()> condition;
  explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
  bool await_ready() const { return condition(); }
  void await_suspend(Sequence::Handle h) {
    detail::MarkSuspended(h.promise().wait, detail::Wait::Kind::Condition);
    h.promise().wait.condition = condition;
  }
  void await_resume() const noexcept {}
};

// What StartSequence returns: whether the sequence is still running, and a way to stop it.
class SequenceHandle {
 public:
  SequenceHandle() = default;
  bool Running() const { return state_ && state_->running; }
  bool Done() const { return !Running(); }
  void Stop();
  // co_await handle: continue once the started sequence has ended.
  WaitUntil Finished() const {
    auto s = state_;
    return WaitUntil([s] { return !s || !s->running; });
  }

 private:
  friend class SequenceRunner;
  struct State {
    bool running = true;
    bool stopRequested = false;
  };
  std::shared_ptr<State> state_;
};

// Resumes every started sequence once per frame, in start order, and drops finished ones.
class SequenceRunner {
 public:
  SequenceHandle Start(GameObject* host, Sequence seq);
  // The engine's sequence phase of a frame.
  void ResumeAll();
  // Stops every sequence whose host is not under `keep` (scene change).
  void StopAllExcept(const class Scene* keep);
  void StopAll();
  size_t Count() const { return entries_.size(); }
  // The earliest frame-clock time at which a running sequence waits to go on after WaitSeconds;
  // a negative value when none waits on time.
  double NextTimedWait() const;

 private:
  struct Entry {
    GameObject* host;
    std::shared_ptr<ObjectLife> hostLife;
    Sequence seq;
    std::shared_ptr<SequenceHandle::State> state;
  };
  static bool HostLive(const Entry& e);
  // Runs the innermost awaited sequence if its wait is over; false when the entry has ended.
  bool Step(Entry& e);
  void Finish(Entry& e);
  std::vector<std::unique_ptr<Entry>> entries_;
};

// Starts `seq` on `host` through the current engine context.
SequenceHandle StartSequence(GameObject* host, Sequence seq);

}  // namespace engine
