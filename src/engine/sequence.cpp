// The sequence runner.
#include "engine/sequence.h"

#include "engine/context.h"

namespace engine {

namespace detail {

// Runs coroutines from a list of entries. Start resumes a sequence up to its first wait; from then
// on ResumeAll calls Step for each entry, which resumes the innermost sequence once IsReady
// accepts its wait. Awaiters store that wait in the promise through MarkSuspended, which clears
// the condition, so a new condition must be set after the call.
void MarkSuspended(Wait& w, Wait::Kind kind) {
  w.kind = kind;
  w.suspendedFrame = Ctx().clock.Frame();
  w.condition = nullptr;
}

bool IsReady(const Wait& w) {
  const FrameClock& clock = Ctx().clock;
  switch (w.kind) {
    case Wait::Kind::None:
      return true;
    case Wait::Kind::NextFrame:
      return clock.Frame() > w.suspendedFrame;
    case Wait::Kind::Seconds:
      // The frame test makes even a wait of 0 seconds last until a later frame.
      return clock.Frame() > w.suspendedFrame && clock.Reached(w.untilTime);
    case Wait::Kind::Condition:
      return !w.condition || w.condition();
    case Wait::Kind::Child:
      // A parent is continued by its child's final suspension, not by the runner.
      return false;
  }
  return false;
}

}  // namespace detail

void WaitSeconds::await_suspend(Sequence::Handle h) noexcept {
  detail::MarkSuspended(h.promise().wait, detail::Wait::Kind::Seconds);
  h.promise().wait.untilTime = Ctx().clock.Time() + seconds;
}

void SequenceHandle::Stop() {
  if (!state_) return;
  // The entry stays listed until the next Step sees this flag, so a sequence that stops itself
  // still runs on to its next suspension.
  state_->stopRequested = true;
  state_->running = false;
}

SequenceHandle SequenceRunner::Start(GameObject* host, Sequence seq) {
  SequenceHandle handle;
  handle.state_ = std::make_shared<SequenceHandle::State>();
  if (!seq.valid()) {
    handle.state_->running = false;
    return handle;
  }
  auto e = std::make_unique<Entry>();
  e->host = host;
  e->hostLife = host ? host->life() : nullptr;
  e->seq = std::move(seq);
  e->state = handle.state_;
  Entry& entry = *e;
  entries_.push_back(std::move(e));
  // The first part runs now. The entry may already be gone afterwards if the sequence stopped
  // everything (a scene load), so work on the owned pointer only while it is still listed.
  Entry* raw = &entry;
  raw->seq.handle().resume();
  for (auto& owned : entries_)
    if (owned.get() == raw) {
      if (raw->seq.done()) Finish(*raw);
      break;
    }
  return handle;
}

bool SequenceRunner::HostLive(const Entry& e) {
  if (!e.host) return true;
  // The life record is checked before the host pointer is followed, since the host may be freed.
  if (!e.hostLife || !e.hostLife->alive || e.hostLife->destroying) return false;
  return e.host->activeInHierarchy();
}

void SequenceRunner::Finish(Entry& e) {
  auto& p = e.seq.handle().promise();
  if (p.error) {
    try {
      std::rethrow_exception(p.error);
    } catch (const std::exception& ex) {
      Ctx().log.Error(std::string("Sequence stopped by an error: ") + ex.what());
    } catch (...) {
      Ctx().log.Error("Sequence stopped by an unknown error");
    }
    // An entry that ended inside Start can reach Finish again from Step; clearing the error keeps
    // it from being logged twice.
    p.error = nullptr;
  }
  e.state->running = false;
}

bool SequenceRunner::Step(Entry& e) {
  if (e.state->stopRequested || !HostLive(e)) {
    e.state->running = false;
    return false;
  }
  if (e.seq.done()) {
    Finish(e);
    return false;
  }
  // The outer sequence is suspended while a child runs, so the deepest child is the one to resume.
  // If it ends, its ancestors continue within the same resume call.
  auto leaf = e.seq.handle();
  while (leaf.promise().child) leaf = leaf.promise().child;
  if (!detail::IsReady(leaf.promise().wait)) return true;
  leaf.promise().wait.kind = detail::Wait::Kind::None;
  leaf.resume();
  if (e.seq.done()) {
    Finish(e);
    return false;
  }
  return true;
}

void SequenceRunner::ResumeAll() {
  // Index loop: sequences may start others while they run.
  for (size_t i = 0; i < entries_.size(); ++i) {
    // Entries are heap blocks, so this pointer survives growth of the vector. Ended slots are
    // emptied and erased after the loop to keep the indexes steady.
    Entry* e = entries_[i].get();
    if (!Step(*e)) entries_[i].reset();
  }
  std::erase_if(entries_, [](const auto& e) { return !e; });
}

double SequenceRunner::NextTimedWait() const {
  double next = -1;
  for (const auto& e : entries_) {
    if (!e || e->seq.done()) continue;
    auto leaf = e->seq.handle();
    while (leaf.promise().child) leaf = leaf.promise().child;
    const detail::Wait& w = leaf.promise().wait;
    if (w.kind == detail::Wait::Kind::Seconds && (next < 0 || w.untilTime < next)) next = w.untilTime;
  }
  return next;
}

void SequenceRunner::StopAllExcept(const Scene* keep) {
  std::erase_if(entries_, [keep](const auto& e) {
    if (!e) return true;
    // Sequences without a host are stopped too.
    const bool kept = e->host && keep && e->hostLife && e->hostLife->alive && e->host->OwningScene() == keep;
    if (!kept) e->state->running = false;
    return !kept;
  });
}

void SequenceRunner::StopAll() {
  for (auto& e : entries_)
    if (e) e->state->running = false;
  entries_.clear();
}

SequenceHandle StartSequence(GameObject* host, Sequence seq) { return Ctx().sequences.Start(host, std::move(seq)); }

}  // namespace engine
