// The input mapper: SDL events as the game's touches, keys and buttons, frame by frame.
#include "app/input_mapper.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/context.h"
#include "engine/engine.h"

namespace app {
namespace {

using engine::Key;
using engine::TouchPhase;

// Feeds hand-built SDL events to the mapper and checks what a component sees of the input in each
// logic frame. Small helpers build the events, Frame() applies whatever is pending and runs one
// engine frame, and Probe stores what that frame showed. The probe scene has to be loaded before
// the first Frame(), so that entry i of the probe's vectors belongs to the i-th call, counted from
// 0.
class InputMapperTest : public testing::Test {
 protected:
  engine::ScopedTestContext ctx_;
  InputMapper mapper_;
  engine::Input& input() { return engine::Ctx().input; }
  void SetUp() override { mapper_.SetSizes(540, 960, 1080, 1920); }  // a high-DPI window
  // Apply has to come before RunFrame, because the probe reads the input while the engine frame
  // runs.
  void Frame() {
    mapper_.Apply(input());
    engine::Engine::RunFrame();
  }
  void Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    // SDL_Event is a union, so the coordinates must go into the member that matches the type:
    // motion for moves, button for presses and releases.
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.x = x;
      e.button.y = y;
      e.button.button = button;
    }
    mapper_.Handle(e);
  }
  void KeyEvent(Uint32 type, SDL_Keycode k) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = k;
    mapper_.Handle(e);
  }
};

// Reads the game's view of the input during a frame.
struct Probe : engine::Component {
  ENGINE_COMPONENT(Probe)
  std::vector<std::vector<engine::Touch>> touches;
  std::vector<bool> space, spaceHeld, mouseDown, mouseUp;
  void Update() override {
    const engine::Input& in = engine::Ctx().input;
    // Stores a copy, so a later frame's phases and positions cannot change what was recorded for
    // this one.
    touches.push_back(in.touches());
    space.push_back(in.GetKeyDown(Key::Space));
    spaceHeld.push_back(in.GetKey(Key::Space));
    mouseDown.push_back(in.GetMouseButtonDown(0));
    mouseUp.push_back(in.GetMouseButtonUp(0));
  }
};

Probe* MakeProbe() {
  engine::Ctx().scenes.Register("probe", [](engine::Scene& s) { s.CreateObject("probe")->AddComponent<Probe>(); });
  engine::Ctx().scenes.LoadSceneNow("probe");
  return engine::Ctx().scenes.Current()->Find("probe")->GetComponent<Probe>();
}

// The drawable is twice the window size and y is flipped: window point (100, 200) becomes x = 200,
// y = 1920 - 400 = 1520. The two moves before the second frame add up to one delta: 20 points
// right and 20 up give (40, 40) pixels.
TEST_F(InputMapperTest, MouseDragIsATouchInPixelsFromTheBottom) {
  Probe* p = MakeProbe();
  Mouse(SDL_MOUSEBUTTONDOWN, 100, 200);
  Frame();
  Mouse(SDL_MOUSEMOTION, 110, 190);
  Mouse(SDL_MOUSEMOTION, 120, 180);
  Frame();
  Frame();
  Mouse(SDL_MOUSEBUTTONUP, 120, 180);
  Frame();
  Frame();
  ASSERT_EQ(p->touches.size(), 5u);
  ASSERT_EQ(p->touches[0].size(), 1u);
  const engine::Touch& began = p->touches[0][0];
  EXPECT_EQ(began.fingerId, InputMapper::MouseFingerId);
  EXPECT_EQ(began.phase, TouchPhase::Began);
  EXPECT_FLOAT_EQ(began.position.x, 200);
  EXPECT_FLOAT_EQ(began.position.y, 1920 - 400);
  const engine::Touch& moved = p->touches[1][0];
  EXPECT_EQ(moved.phase, TouchPhase::Moved);
  EXPECT_FLOAT_EQ(moved.deltaPosition.x, 40);
  EXPECT_FLOAT_EQ(moved.deltaPosition.y, 40);
  EXPECT_EQ(p->touches[2][0].phase, TouchPhase::Stationary);
  EXPECT_FLOAT_EQ(p->touches[2][0].deltaPosition.x, 0);
  EXPECT_EQ(p->touches[3][0].phase, TouchPhase::Ended);
  EXPECT_TRUE(p->touches[4].empty());
  EXPECT_TRUE(p->mouseDown[0]);
  EXPECT_FALSE(p->mouseDown[1]);
  EXPECT_TRUE(p->mouseUp[3]);
}

// SDL gives finger positions as fractions of the window, with y from the top: 0.25 * 1080 = 270
// and 1920 - 0.75 * 1920 = 480. Down and up both arrive before the first frame, so the end has to
// wait for the second, or the game would never see the touch begin.
TEST_F(InputMapperTest, AQuickTapBeginsAndEndsOnConsecutiveFrames) {
  Probe* p = MakeProbe();
  SDL_Event e{};
  e.type = SDL_FINGERDOWN;
  e.tfinger.fingerId = 77;
  e.tfinger.x = 0.25f;
  e.tfinger.y = 0.75f;
  mapper_.Handle(e);
  e.type = SDL_FINGERUP;
  mapper_.Handle(e);
  Frame();
  Frame();
  Frame();
  ASSERT_EQ(p->touches[0].size(), 1u);
  EXPECT_EQ(p->touches[0][0].phase, TouchPhase::Began);
  EXPECT_EQ(p->touches[0][0].fingerId, 0);  // phones number fingers from 0
  EXPECT_FLOAT_EQ(p->touches[0][0].position.x, 270);
  EXPECT_FLOAT_EQ(p->touches[0][0].position.y, 480);
  ASSERT_EQ(p->touches[1].size(), 1u);
  EXPECT_EQ(p->touches[1][0].phase, TouchPhase::Ended);
  EXPECT_TRUE(p->touches[2].empty());
}

// The touches keep the order in which they began, not the order of their ids: the finger still
// held (id 1) comes before the new one that took over id 0.
TEST_F(InputMapperTest, TwoFingersGetTheLowestFreeIds) {
  Probe* p = MakeProbe();
  SDL_Event e{};
  e.type = SDL_FINGERDOWN;
  e.tfinger.fingerId = 500;
  mapper_.Handle(e);
  e.tfinger.fingerId = 501;
  mapper_.Handle(e);
  Frame();
  e.type = SDL_FINGERUP;
  e.tfinger.fingerId = 500;
  mapper_.Handle(e);
  Frame();
  Frame();
  e.type = SDL_FINGERDOWN;
  e.tfinger.fingerId = 502;
  mapper_.Handle(e);
  Frame();
  ASSERT_EQ(p->touches[0].size(), 2u);
  EXPECT_EQ(p->touches[0][0].fingerId, 0);
  EXPECT_EQ(p->touches[0][1].fingerId, 1);
  ASSERT_EQ(p->touches[3].size(), 2u);
  EXPECT_EQ(p->touches[3][0].fingerId, 1);
  EXPECT_EQ(p->touches[3][1].fingerId, 0);  // the freed id is reused
  EXPECT_EQ(p->touches[3][1].phase, TouchPhase::Began);
}

// The second batch releases the held key, then presses and releases it again. GetKeyDown still
// reports that press in the third frame, although GetKey is already false there.
TEST_F(InputMapperTest, KeyPressesGoToTheFirstFrameOfABatchOnly) {
  Probe* p = MakeProbe();
  KeyEvent(SDL_KEYDOWN, SDLK_SPACE);
  Frame();  // first logic frame of a render frame
  Frame();  // second one of the same batch
  KeyEvent(SDL_KEYUP, SDLK_SPACE);
  KeyEvent(SDL_KEYDOWN, SDLK_SPACE);
  KeyEvent(SDL_KEYUP, SDLK_SPACE);  // pressed and released between two frames
  Frame();
  Frame();
  EXPECT_EQ(p->space, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(p->spaceHeld, (std::vector<bool>{true, true, false, false}));
}

// A canceled touch is shown for exactly one frame, then it is gone without any mouse button
// release having arrived.
TEST_F(InputMapperTest, FocusLossCancelsHeldTouches) {
  Probe* p = MakeProbe();
  Mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
  Frame();
  mapper_.CancelAll();
  Frame();
  Frame();
  ASSERT_EQ(p->touches[1].size(), 1u);
  EXPECT_EQ(p->touches[1][0].phase, TouchPhase::Canceled);
  EXPECT_TRUE(p->touches[2].empty());
}

// Runs ------------------------------------------------------------------------------------------------

}  // namespace
}  // namespace app
