// The auto-reset flag between the landing sequence and the compression: the landing sets it when
// the explosion has played, the compression's poll takes it down again.
#pragma once
#include <memory>

// Copies share one flag, so the setter and the waiter may live in different sequences and either
// may end first without leaving the other a dangling reference.
class CollapseSignal {
 public:
  CollapseSignal() : state_(std::make_shared<bool>(false)) {}
  void Set() { *state_ = true; }
  void Reset() { *state_ = false; }
  bool IsSet() const { return *state_; }
  // Tests the flag and lowers it when it was raised (the waiter consumes the signal).
  bool WaitOne() {
    const bool was = *state_;
    *state_ = false;
    return was;
  }

 private:
  std::shared_ptr<bool> state_;
};
