// SDL events to the engine's input: fingers numbered as phones do, the mouse as one more finger.
#include "app/input_mapper.h"

#include <SDL.h>

#include <algorithm>
#include <optional>

namespace app {

using engine::Key;
using engine::TouchPhase;
using engine::Vector2;

namespace {

// Gathers SDL events between frames and turns them into the engine's touches, keys, buttons and
// wheel. Handle converts each event as it arrives and passes contacts to Press, Move or Lift,
// which edit one shared finger list. Apply then hands the gathered input to the engine and readies
// the list for the next frame. Positions are pixels counted from the bottom left, and a finger
// stays listed until an Apply has delivered its end.
std::optional<Key> MapKey(SDL_Keycode k) {
  switch (k) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return Key::Escape;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_a: return Key::A;
    case SDLK_b: return Key::B;
    case SDLK_d: return Key::D;
    case SDLK_e: return Key::E;
    case SDLK_p: return Key::P;
    case SDLK_q: return Key::Q;
    case SDLK_r: return Key::R;
    case SDLK_s: return Key::S;
    case SDLK_w: return Key::W;
    case SDLK_x: return Key::X;
    case SDLK_z: return Key::Z;
    case SDLK_F1: return Key::F1;
    case SDLK_F2: return Key::F2;
    case SDLK_F3: return Key::F3;
    case SDLK_F4: return Key::F4;
    case SDLK_F5: return Key::F5;
    default: return std::nullopt;
  }
}

int MapButton(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

}  // namespace

// Sizes are held at 1 or more because FromWindow divides by the window's.
void InputMapper::SetSizes(int windowW, int windowH, int pixelW, int pixelH) {
  windowW_ = std::max(1, windowW);
  windowH_ = std::max(1, windowH);
  pixelW_ = std::max(1, pixelW);
  pixelH_ = std::max(1, pixelH);
}

// SDL's y grows downwards, the result's upwards. With an 800x600 window of 1600x1200 pixels, (200,
// 150) becomes (400, 900).
Vector2 InputMapper::FromWindow(float x, float y) const {
  return {x * pixelW_ / windowW_, pixelH_ - y * pixelH_ / windowH_};
}

int InputMapper::FingerIdFor(int64_t sdlFinger) {
  if (auto it = sdlFingers_.find(sdlFinger); it != sdlFingers_.end()) return it->second;
  // The lowest id no finger holds, as phones number their touches.
  int id = 0;
  // An id counts as taken while it is in either collection: a lifted finger has left the map but
  // stays listed until Apply drops it. With 0 and 2 taken, the new finger gets 1.
  for (bool taken = true; taken; ++id) {
    taken = FindFinger(id) != nullptr;
    for (const auto& [k, v] : sdlFingers_) taken = taken || v == id;
    if (!taken) break;
  }
  sdlFingers_[sdlFinger] = id;
  return id;
}

InputMapper::Finger* InputMapper::FindFinger(int id) {
  for (Finger& f : fingers_)
    if (f.id == id) return &f;
  return nullptr;
}

void InputMapper::Press(int id, Vector2 p) {
  if (FindFinger(id)) return;  // still held, or lifted but not yet seen: the game keeps the first
  fingers_.push_back({id, TouchPhase::Began, p, {}, false, false});
}

void InputMapper::Move(int id, Vector2 p) {
  Finger* f = FindFinger(id);
  if (!f || f->endPending || f->phase == TouchPhase::Ended || f->phase == TouchPhase::Canceled) return;
  // Adds up over several events in one frame: moves from 10 to 13 to 17 leave a delta of 7.
  f->delta = f->delta + (p - f->position);
  f->position = p;
  // A finger that has just begun keeps that phase, or the game would miss the press.
  if (f->phase == TouchPhase::Stationary) f->phase = TouchPhase::Moved;
}

void InputMapper::Lift(int id, Vector2 p, bool canceled) {
  Finger* f = FindFinger(id);
  if (!f || f->endPending) return;
  f->delta = f->delta + (p - f->position);
  f->position = p;
  // Pressed and lifted before any Apply: the beginning is reported first and the end waits for the
  // following frame, so a quick tap is not lost.
  if (f->phase == TouchPhase::Began) {
    f->endPending = true;
    f->canceled = canceled;
  } else {
    f->phase = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
  }
}

void InputMapper::CancelAll() {
  // Lift only marks fingers and removes none, so the list can be walked meanwhile.
  for (Finger& f : fingers_) Lift(f.id, f.position, true);
  sdlFingers_.clear();
}

void InputMapper::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const int id = FingerIdFor(e.tfinger.fingerId);
      // SDL gives finger positions as fractions of the window, so they scale straight to pixels.
      const Vector2 p{e.tfinger.x * pixelW_, (1.0f - e.tfinger.y) * pixelH_};
      if (e.type == SDL_FINGERDOWN) {
        Press(id, p);
      } else if (e.type == SDL_FINGERMOTION) {
        Move(id, p);
      } else {
        Lift(id, p, false);
        sdlFingers_.erase(e.tfinger.fingerId);
      }
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // SDL also reports touches as mouse events; taking these would count each touch twice.
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      const Vector2 p = FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      mouse_ = p;
      const int b = MapButton(e.button.button);
      if (b < 0) break;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      buttons_.push_back({b, down});
      if (b == 0) {
        if (down)
          Press(MouseFingerId, p);
        else
          Lift(MouseFingerId, p, false);
      }
      break;
    }
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      mouse_ = FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      Move(MouseFingerId, mouse_);
      break;
    }
    case SDL_MOUSEWHEEL: {
      float y = e.wheel.preciseY;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
      wheel_ += y;
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // A held key counts as one press, not one for each repeat.
      if (e.key.repeat) break;
      if (auto k = MapKey(e.key.keysym.sym)) keys_.push_back({*k, e.type == SDL_KEYDOWN});
      break;
    }
    default: break;
  }
}

bool InputMapper::HasPending() const {
  if (!keys_.empty() || !buttons_.empty() || wheel_ != 0) return true;
  // A finger with its end still to come is in phase Ended or Canceled after Apply, so it counts as
  // pending. Mouse movement with no finger down does not.
  for (const Finger& f : fingers_)
    if (f.phase != TouchPhase::Stationary) return true;
  return false;
}

void InputMapper::Apply(engine::Input& input) {
  std::vector<engine::Touch> touches;
  touches.reserve(fingers_.size());
  for (const Finger& f : fingers_) touches.push_back({f.id, f.phase, f.position, f.delta});
  input.SetTouches(std::move(touches));
  // What the next frame sees of each finger.
  std::erase_if(fingers_, [](const Finger& f) { return f.phase == TouchPhase::Ended || f.phase == TouchPhase::Canceled; });
  // Runs after the erase, so an end set here survives until the next Apply delivers it. A quick
  // tap is Began in one frame, Ended in the next, then gone.
  for (Finger& f : fingers_) {
    f.delta = {};
    if (f.endPending) {
      f.phase = f.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
      f.endPending = false;
    } else {
      f.phase = TouchPhase::Stationary;
    }
  }
  // Replayed in order of arrival, so a press and release within one frame both reach the engine.
  for (const KeyEvent& k : keys_) {
    if (k.down)
      input.PressKey(k.key);
    else
      input.ReleaseKey(k.key);
  }
  keys_.clear();
  for (const ButtonEvent& b : buttons_) {
    if (b.down)
      input.PressMouse(b.button);
    else
      input.ReleaseMouse(b.button);
  }
  buttons_.clear();
  input.mouseWheel = wheel_;
  wheel_ = 0;
  input.mousePosition = mouse_;
}

}  // namespace app
