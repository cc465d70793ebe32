// Turns SDL events into the engine's per-frame input.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "engine/input.h"

union SDL_Event;

namespace app {

// Turns SDL events into the engine's per-frame input. Kept apart from the window so that a test
// can feed it events.
class InputMapper {
 public:
  static constexpr int MouseFingerId = 100;  // the left button acts as this finger

  // Window size in points and drawable size in pixels (they differ on high-DPI screens).
  void SetSizes(int windowW, int windowH, int pixelW, int pixelH);
  void Handle(const SDL_Event& e);
  // Writes the pending events into `input` for one logic frame. Key and button presses go to the
  // first frame of a batch only; touches that began and ended between two frames end on the next.
  void Apply(engine::Input& input);
  bool HasPending() const;
  // Lifts every finger as canceled (the window lost focus).
  void CancelAll();

 private:
  struct Finger {
    int id;
    engine::TouchPhase phase;
    engine::Vector2 position, delta;
    bool endPending = false;  // lifted before the game saw it begin
    bool canceled = false;
  };
  int FingerIdFor(int64_t sdlFinger);
  Finger* FindFinger(int id);
  void Press(int id, engine::Vector2 p);
  void Move(int id, engine::Vector2 p);
  void Lift(int id, engine::Vector2 p, bool canceled);
  engine::Vector2 FromWindow(float x, float y) const;

  std::vector<Finger> fingers_;
  std::map<int64_t, int> sdlFingers_;
  struct KeyEvent {
    engine::Key key;
    bool down;
  };
  std::vector<KeyEvent> keys_;
  struct ButtonEvent {
    int button;
    bool down;
  };
  std::vector<ButtonEvent> buttons_;
  float wheel_ = 0;
  engine::Vector2 mouse_;
  int windowW_ = 1, windowH_ = 1, pixelW_ = 1, pixelH_ = 1;
};

}  // namespace app
