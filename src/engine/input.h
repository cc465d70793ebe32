// Input of one logic frame: touches, keys and pointer buttons that went down in this frame, the
// pointer position and the wheel. The front end writes it; the game reads it.
#pragma once
#include <array>
#include <vector>

#include "engine/math.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  TouchPhase phase = TouchPhase::Began;
  Vector2 position;       // pixels, y from the bottom
  Vector2 deltaPosition;  // since the last frame
};

enum class Key {
  Escape, Left, Right, Up, Down, Space, Return, Backspace, Tab,
  A, B, D, E, P, Q, R, S, W, X, Z,
  F1, F2, F3, F4, F5,
  Count
};

struct Screen {
  int width = 540;
  int height = 960;
  float dpi = 160;
  // Margins that the system keeps for itself (notches, rounded corners), pixels.
  float safeTop = 0, safeBottom = 0, safeLeft = 0, safeRight = 0;
};

class Input {
 public:
  // Touches the game sees this frame (those that started on a UI widget are taken by the UI).
  const std::vector<Touch>& touches() const { return gameTouches_; }
  int touchCount() const { return static_cast<int>(gameTouches_.size()); }
  // Every touch of this frame, UI or not.
  const std::vector<Touch>& allTouches() const { return touches_; }

  bool GetKeyDown(Key k) const { return keyDown_[static_cast<size_t>(k)]; }
  bool GetKey(Key k) const { return keyHeld_[static_cast<size_t>(k)]; }
  // Buttons: 0 primary, 1 secondary, 2 middle.
  bool GetMouseButtonDown(int b) const { return b >= 0 && b < 3 && mouseDown_[b]; }
  bool GetMouseButton(int b) const { return b >= 0 && b < 3 && mouseHeld_[b]; }
  bool GetMouseButtonUp(int b) const { return b >= 0 && b < 3 && mouseUp_[b]; }
  // A key, a button or a finger is down: the game may act on it every frame.
  bool AnyHeld() const {
    for (bool h : keyHeld_)
      if (h) return true;
    for (bool h : mouseHeld_)
      if (h) return true;
    return !touches_.empty();
  }
  Vector2 mousePosition;  // pixels, y from the bottom
  float mouseWheel = 0;   // steps this frame, positive away from the user

  // Written by the front end (or a test) before the frame runs.
  void SetTouches(std::vector<Touch> t);
  void PressKey(Key k) { keyDown_[static_cast<size_t>(k)] = true; keyHeld_[static_cast<size_t>(k)] = true; }
  void ReleaseKey(Key k) { keyHeld_[static_cast<size_t>(k)] = false; }
  void PressMouse(int b) { if (b >= 0 && b < 3) mouseDown_[b] = mouseHeld_[b] = true; }
  void ReleaseMouse(int b) { if (b >= 0 && b < 3) { mouseHeld_[b] = false; mouseUp_[b] = true; } }
  // The UI takes a touch away from the game.
  void ClaimTouch(int fingerId);
  // Clears the per-frame events after a frame has run.
  void EndFrame();

 private:
  std::vector<Touch> touches_;
  std::vector<Touch> gameTouches_;
  std::vector<int> claimed_;  // fingers the UI holds until they lift
  void Refilter();
  std::array<bool, static_cast<size_t>(Key::Count)> keyDown_{}, keyHeld_{};
  std::array<bool, 3> mouseDown_{}, mouseHeld_{}, mouseUp_{};
};

}  // namespace engine
