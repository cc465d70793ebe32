// The main and settings screens, built headless and driven by touches.
#include <gtest/gtest.h>

#include "scenes/scenes.h"
#include "scenes/ui_kit.h"
#include "scenes/ui_tap_testing.h"
#include "engine/camera.h"
#include "engine/context.h"
#include "engine/engine.h"
#include "play/build_info.h"
#include "services/settings_controller.h"

namespace {

using namespace ui_kit;

using Assets::Scripts::SettingsController;

// Loads the main and settings screens through the scene manager and checks them with taps and
// whole engine frames. Each test gets its own context, where SetUp registers both builders and an
// empty "main" scene, so that the play button has somewhere to go. Tap and ToggleAt look elements
// up by path through Find, always in the current scene, and Sent reads back the recorded
// analytics. The toggle copy and popup tests load no screen: they put ui_kit widgets straight into
// the current scene.
struct ScreensTest : ::testing::Test {
  engine::ScopedTestContext ctx;
  void SetUp() override {
    ctx->scenes.Register("main_screen", BuildMainScreen);
    ctx->scenes.Register("settings", BuildSettingsScreen);
    ctx->scenes.Register("main", [](engine::Scene&) {});
  }
  // An unknown path records a failure but still returns null, since EXPECT does not stop the test.
  // Callers that use the result at once rely on the path being right.
  engine::GameObject* Find(const std::string& path) {
    engine::GameObject* o = ctx->scenes.Current()->Find(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  // A finger down and up on the middle of an element, one frame each.
  void Tap(const std::string& path) {
    engine::GameObject* o = Find(path);
    // ASSERT leaves this helper only; the calling test goes on with the failure recorded.
    ASSERT_NE(o, nullptr);
    TapCentreOf(*o);
  }
  // The row is named with its suffix, such as "SoundRow". The view is looked up on each call, so
  // the answer stays right after a screen is rebuilt.
  ToggleView* ToggleAt(const std::string& row) {
    return Find("Canvas/Frame/Switches/" + row + "/Toggle")->GetComponent<ToggleView>();
  }
  std::vector<std::string> Sent() {
    std::vector<std::string> names;
    // The cast holds only while the test context installs RecordingAnalytics as its analytics
    // service.
    for (const auto& r : static_cast<engine::RecordingAnalytics&>(*ctx->services.analytics).records)
      names.push_back(r.name);
    return names;
  }
};

// Every text and control lies on the screen, and no two controls overlap, on a phone and on a
// desktop window.
TEST_F(ScreensTest, LayoutFitsPortraitPhonesAndDesktopWindows) {
  struct Size {
    int w, h;
  };
  for (const char* scene : {"main_screen", "settings"})
    for (const Size s : {Size{1080, 1920}, Size{540, 960}, Size{1080, 2400}, Size{1280, 720}, Size{1920, 1080}}) {
      SCOPED_TRACE(std::string(scene) + " " + std::to_string(s.w) + "x" + std::to_string(s.h));
      // The size is set before the load, so the screen is built and measured for it.
      ctx->screen.width = s.w;
      ctx->screen.height = s.h;
      ctx->scenes.LoadSceneNow(scene);
      std::vector<engine::UiBox> controls;
      size_t texts = 0;
      for (const auto& root : ctx->scenes.Current()->roots())
        root->VisitHierarchy(false, [&](const engine::GameObject& o) {
          const bool control = o.GetComponent<engine::UiButton>() != nullptr;
          const auto* text = o.GetComponent<engine::UiText>();
          if (!control && !text) return true;
          const engine::UiBox b = engine::UiSystem::Rect(o);
          // Boxes are in screen pixels here. Half a pixel of slack lets rounding pass: an edge at
          // -0.3 is accepted, one at -0.6 is not.
          EXPECT_GE(b.x, -0.5f) << o.name;
          EXPECT_GE(b.y, -0.5f) << o.name;
          EXPECT_LE(b.x + b.w, s.w + 0.5f) << o.name;
          EXPECT_LE(b.y + b.h, s.h + 0.5f) << o.name;
          if (text) {
            ++texts;
            EXPECT_GE(text->fontSize, theme::SmallSize) << o.name;
          }
          if (control) {
            // Comparing with the controls found so far covers each pair once. Texts stay out of
            // the list because a button's label lies on its button by design.
            for (const engine::UiBox& c : controls)
              EXPECT_FALSE(b.Overlaps(c)) << o.name;
            controls.push_back(b);
          }
          return true;
        });
      // Guards against an empty pass, as a scene that built nothing would meet every check above.
      // The main screen has exactly two buttons, and five texts with their labels counted.
      EXPECT_GE(controls.size(), 2u);
      EXPECT_GE(texts, 3u);
      ASSERT_NE(ctx->scenes.Current()->mainCamera, nullptr);
    }
}

TEST_F(ScreensTest, MainScreenShowsTitleAndVersionAndReportsTheStart) {
  ctx->scenes.LoadSceneNow("main_screen");
  EXPECT_EQ(Find("Canvas/Frame/Title")->GetComponent<engine::UiText>()->text, "corefall");
  EXPECT_NE(Find("Canvas/Frame/Version")->GetComponent<engine::UiText>()->text.find(corefall::GameVersion()),
            std::string::npos);
  EXPECT_NE(Find("Canvas/Frame/Logo")->GetComponent<engine::UiImage>()->sprite, nullptr);
  engine::Engine::RunFrame();
  // The whole list is compared, so an extra or reordered event fails just as a missing one does.
  EXPECT_EQ(Sent(), (std::vector<std::string>{"FirstOpen", "SessionsStart"}));
}

TEST_F(ScreensTest, PlayButtonStartsTheGame) {
  ctx->scenes.LoadSceneNow("main_screen");
  Tap("Canvas/Frame/PlayButton");
  // "main" is the empty scene from SetUp, so this checks the navigation and not the game.
  EXPECT_EQ(ctx->scenes.CurrentName(), "main");
}

TEST_F(ScreensTest, TouchOutsideAButtonDoesNothing) {
  ctx->scenes.LoadSceneNow("main_screen");
  engine::GameObject* play = Find("Canvas/Frame/PlayButton");
  const engine::UiBox b = engine::UiSystem::Rect(*play);
  // Down on the button, up beside it: no click.
  ctx->input.SetTouches({{.fingerId = 1, .phase = engine::TouchPhase::Began, .position = b.Center()}});
  engine::Engine::RunFrame();
  // The same finger is lifted 20 pixels right of the button and 20 below it; y grows upwards, so
  // b.y is the lower edge.
  ctx->input.SetTouches({{.fingerId = 1, .phase = engine::TouchPhase::Ended, .position = {b.x + b.w + 20, b.y - 20}}});
  engine::Engine::RunFrame();
  EXPECT_EQ(ctx->scenes.CurrentName(), "main_screen");
}

TEST_F(ScreensTest, SettingsRoundTripFlipsEverySwitchInTheStore) {
  ctx->scenes.LoadSceneNow("main_screen");
  Tap("Canvas/Frame/SettingsButton");
  ASSERT_EQ(ctx->scenes.CurrentName(), "settings");

  // This test has stored nothing yet, so these are the defaults.
  for (const char* row : {"SoundRow", "MusicRow", "AutoRotationRow"}) EXPECT_TRUE(ToggleAt(row)->shownOn) << row;
  // These pointers are kept across the next taps, which works because the sound and music switches
  // change the screen in place. After the trip back the icon is looked up again.
  auto* soundIcon = Find("Canvas/Frame/Switches/SoundRow/Icon")->GetComponent<engine::UiImage>();
  auto* musicIcon = Find("Canvas/Frame/Switches/MusicRow/Icon")->GetComponent<engine::UiImage>();
  EXPECT_EQ(soundIcon->sprite, Icon("SoundOn"));
  EXPECT_EQ(musicIcon->sprite, Icon("MusicOn"));

  Tap("Canvas/Frame/Switches/SoundRow/Toggle");
  // The fallback of 9 is neither on nor off, so reading 0 proves that the tap wrote the key.
  EXPECT_EQ(ctx.store().GetInt(SettingsController::soundOnKey, 9), 0);
  EXPECT_FALSE(ToggleAt("SoundRow")->shownOn);
  EXPECT_EQ(soundIcon->sprite, Icon("SoundOff"));
  EXPECT_EQ(Find("Canvas/Frame/Switches/SoundRow/Toggle/State")->GetComponent<engine::UiText>()->text, "OFF");

  Tap("Canvas/Frame/Switches/MusicRow/Toggle");
  EXPECT_FALSE(SettingsController::MusicOn());
  EXPECT_EQ(musicIcon->sprite, Icon("MusicOff"));

  Tap("Canvas/Frame/Switches/AutoRotationRow/Toggle");
  EXPECT_EQ(ctx.store().GetInt(SettingsController::autoRotationOnKey, 9), 0);
  EXPECT_FALSE(ToggleAt("AutoRotationRow")->shownOn);
  // The third switch must leave the first two as they were.
  EXPECT_TRUE(ToggleAt("SoundRow")->shownOn == false && ToggleAt("MusicRow")->shownOn == false);

  Tap("Canvas/Frame/BackButton");
  ASSERT_EQ(ctx->scenes.CurrentName(), "main_screen");
  // Coming back shows what is stored.
  Tap("Canvas/Frame/SettingsButton");
  for (const char* row : {"SoundRow", "MusicRow", "AutoRotationRow"}) EXPECT_FALSE(ToggleAt(row)->shownOn) << row;
  EXPECT_EQ(Find("Canvas/Frame/Switches/MusicRow/Icon")->GetComponent<engine::UiImage>()->sprite, Icon("MusicOff"));
}

// Stored numbers other than 0 and 1 must still read as a state: 5 as on, -1 as off. A tap on the
// music switch then replaces -1 with a plain 1.
TEST_F(ScreensTest, SettingsShowStoredOddValues) {
  ctx.store().SetInt(SettingsController::soundOnKey, 5);
  ctx.store().SetInt(SettingsController::musicOnKey, -1);
  ctx.store().SetInt(SettingsController::autoRotationOnKey, 0);
  ctx->scenes.LoadSceneNow("settings");
  engine::Engine::RunFrame();
  EXPECT_TRUE(ToggleAt("SoundRow")->shownOn);
  EXPECT_FALSE(ToggleAt("MusicRow")->shownOn);
  EXPECT_FALSE(ToggleAt("AutoRotationRow")->shownOn);
  Tap("Canvas/Frame/Switches/MusicRow/Toggle");
  EXPECT_EQ(ctx.store().GetInt(SettingsController::musicOnKey), 1);
}

TEST_F(ScreensTest, CopiedToggleDrivesItsOwnView) {
  engine::Scene& scene = *ctx->scenes.Current();
  // Both toggles work on this one flag, because the copied functions still refer to it.
  bool on = false;
  engine::GameObject* frame = MakeCanvas(scene);
  Toggle original = MakeToggle(frame, "Toggle", {.size = {300, 110}}, [&] { return on; }, [&] { on = !on; });
  engine::GameObject* copy = engine::Instantiate(*original.object, {}, 0, frame);
  // The copy's button must call the copy's view. ToggleView::RemapReferences sees to that by
  // binding again; a handler merely copied would still hold the original view.
  copy->GetComponent<engine::UiButton>()->Click();
  EXPECT_TRUE(on);
  EXPECT_TRUE(copy->GetComponent<ToggleView>()->shownOn);
  EXPECT_FALSE(original.view->shownOn);  // not refreshed: it was not the one clicked
  EXPECT_EQ(copy->GetComponent<ToggleView>()->track, copy->Find("Track"));
}

// A switch's picture is lit while it is on and dim while it is off (sound and music have off
// pictures of their own).
TEST_F(ScreensTest, SwitchPicturesDimWhileOff) {
  ctx->scenes.LoadSceneNow("settings");
  engine::Engine::RunFrame();
  for (const char* row : {"AutoRotationRow", "RingMarksRow", "ReducedMotionRow", "LargeTextRow", "HapticsRow"}) {
    SCOPED_TRACE(row);
    const std::string path = std::string("Canvas/Frame/Switches/") + row;
    // Looked up again after the tap: the larger-text switch builds the screen anew.
    auto icon = [&] { return Find(path + "/Icon")->GetComponent<engine::UiImage>()->color.a; };
    const bool wasOn = ToggleAt(row)->shownOn;
    // The expectation follows the state found, so a row may start on or off. 0.3 is the alpha that
    // ToggleView::Refresh gives the icon of a switch that is off.
    EXPECT_FLOAT_EQ(icon(), wasOn ? 1.0f : 0.3f);
    Tap(path + "/Toggle");
    engine::Engine::RunFrame();
    EXPECT_NE(ToggleAt(row)->shownOn, wasOn);
    EXPECT_FLOAT_EQ(icon(), wasOn ? 0.3f : 1.0f);
  }
  EXPECT_FALSE(SettingsController::AutoRotation());
  // The sound row is built with dimWhenOff false, so its view has no icon to dim.
  EXPECT_FLOAT_EQ(Find("Canvas/Frame/Switches/SoundRow/Icon")->GetComponent<engine::UiImage>()->color.a, 1.0f);
}

// Popups of one parent show one at a time: the newest is drawn and takes the touches; closing it
// brings back the one it covered, whichever opened first.
TEST_F(ScreensTest, OnlyTheNewestPopupShowsAndTakesTouches) {
  engine::Scene& scene = *ctx->scenes.Current();
  MakeCamera(scene);
  engine::GameObject* frame = MakeCanvas(scene);
  int clicks[2] = {0, 0};
  engine::GameObject* popups[2];
  for (int i = 0; i < 2; ++i) {
    popups[i] = MakePopup(frame, "Popup" + std::to_string(i), {800, 600});
    MakeButton(popups[i]->Find("Panel"), "Button", {.size = {400, 150}}, "OK", [&clicks, i] { ++clicks[i]; });
  }
  // Being active is not enough: PopupStack keeps a covered popup active and sets its alpha to 0.
  auto shown = [&] {
    std::vector<int> out;
    for (int i = 0; i < 2; ++i)
      if (popups[i]->activeSelf() && engine::UiSystem::Alpha(*popups[i]) > 0.5f) out.push_back(i);
    return out;
  };
  // Both orders are tried because the popups are siblings in a fixed order; a stack that went by
  // child order would pass only when popup 0 opens first.
  for (const int first : {0, 1}) {
    SCOPED_TRACE(first);
    const int second = 1 - first;
    popups[first]->SetActive(true);
    // PopupStack does its work in Update, so a frame has to pass after each SetActive before the
    // result can be seen.
    engine::Engine::RunFrame();
    EXPECT_EQ(shown(), std::vector<int>{first});
    popups[second]->SetActive(true);
    engine::Engine::RunFrame();
    EXPECT_EQ(shown(), std::vector<int>{second});
    EXPECT_EQ(frame->GetComponent<PopupStack>()->Top(), popups[second]);
    // Both buttons sit at the same place: the tap goes to the newest popup only.
    TapCentreOf(*popups[second]->Find("Panel/Button"));
    EXPECT_EQ(clicks[second], 1);
    EXPECT_EQ(clicks[first], 0);
    popups[second]->SetActive(false);
    engine::Engine::RunFrame();
    EXPECT_EQ(shown(), std::vector<int>{first});
    TapCentreOf(*popups[first]->Find("Panel/Button"));
    EXPECT_EQ(clicks[first], 1);
    popups[first]->SetActive(false);
    engine::Engine::RunFrame();
    EXPECT_TRUE(shown().empty());
    // Both popups are closed again by now; clearing the counts lets the second order start from
    // the same state.
    clicks[0] = clicks[1] = 0;
  }
}

}  // namespace
