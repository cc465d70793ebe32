// Background fitting, pixels per unit, the 60-degree turn, the shuffle and the flag test.
#include "presentation/screen_fitting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "engine/context.h"
#include "engine/engine.h"
#include "play/game_state_settings.h"
#include "presentation/array_helper.h"

namespace {

// Checks the screen-fitting components together with the array shuffle and the flag helper. The
// fixture gives each fitting test a fresh context whose current scene has a main camera; tests set
// the screen and camera size, then either call the static helpers directly or let RunFrame drive
// the components. The shuffle and flag tests need no scene.
struct FittingTest : ::testing::Test {
  engine::ScopedTestContext ctx;
  engine::Scene& scene = *ctx->scenes.Current();
  engine::Camera* camera = nullptr;
  engine::Sprite sprite{"BoardParts", "Test_Background", {20, 30}};
  void SetUp() override {
    camera = scene.CreateObject("Main Camera")->AddComponent<engine::Camera>();
    scene.mainCamera = camera;
  }
};

TEST_F(FittingTest, BackgroundFitsTheLongerSideOfTheScreen) {
  ctx->screen.width = 1080;
  ctx->screen.height = 1920;
  camera->orthographicSize = 5;
  // The view is 10 units high and 5.625 wide: the height asks for 10/30 = 0.333, the width only
  // 5.625/20 = 0.281.
  EXPECT_FLOAT_EQ(FullscreenScript::FitScale(5, camera->aspect(), {20, 30}), 10.0f / 30);
  // In landscape the width is the longer side: 17.78/20 = 0.889, well above the 0.333 the height
  // needs.
  EXPECT_FLOAT_EQ(FullscreenScript::FitScale(5, 1920.0f / 1080, {20, 30}), 10.0f * 1920 / 1080 / 20);
  // A 3:4 tablet: the height alone would leave the sides bare.
  EXPECT_FLOAT_EQ(FullscreenScript::FitScale(5, 0.75f, {9, 16}), 7.5f / 9);

  engine::GameObject* bg = scene.CreateObject("Background");
  bg->transform().localPosition = {3, 4, 20};
  bg->AddComponent<engine::SpriteRenderer>()->sprite = &sprite;
  auto* fit = bg->AddComponent<FullscreenScript>();
  engine::Engine::RunFrame();
  EXPECT_FLOAT_EQ(bg->transform().localScale.x, 10.0f / 30);
  EXPECT_FLOAT_EQ(bg->transform().localScale.y, 10.0f / 30);
  // The sprite began at x = 3; fitting moves it to the camera's x, which is 0 here.
  EXPECT_FLOAT_EQ(bg->transform().position().x, 0);
  EXPECT_FLOAT_EQ(bg->transform().position().z, 20) << "stays behind";
  EXPECT_TRUE(ctx->log.Contains("Camera orthographicSize - 5"));
  // The fitted size is remembered, and Update compares the camera with it to decide whether to fit
  // again.
  EXPECT_FLOAT_EQ(fit->lastOrto, 5);
  // The end-of-run zoom widens the camera: fitted again.
  camera->orthographicSize = 6;
  // No explicit Invalidate: Update must notice 6 against the remembered 5. The view is now 12
  // units high, hence 12/30.
  engine::Engine::RunFrame();
  EXPECT_FLOAT_EQ(bg->transform().localScale.y, 12.0f / 30);
}

TEST_F(FittingTest, UnitSizeHalvesTheHeightByIntegerDivision) {
  ctx->screen.height = 1921;
  camera->orthographicSize = 8;
  // 1921 / 2 gives 960, so the result is 120; halving as a float would give 120.0625.
  EXPECT_FLOAT_EQ(EngineHelper::UnitSize(*camera), 960.0f / 8);
}

TEST_F(FittingTest, RotateAroundTurnsSixtyDegreesAboutTheCentre) {
  engine::GameObject* centre = scene.CreateObject("Centre");
  centre->transform().localPosition = {1, 1, 0};
  engine::GameObject* thing = scene.CreateObject("Thing");
  thing->transform().localPosition = {3, 1, 0};
  auto* r = scene.CreateObject("Control")->AddComponent<RotateAround>();
  r->board_center = centre;
  r->rotate_this = thing;
  r->RotateAroundBoardCenter();
  // The offset from the centre is (2, 0); turned by 60 degrees it is (1, √3), and adding the
  // centre (1, 1) gives (2, 1 + √3).
  EXPECT_NEAR(thing->transform().position().x, 2, 1e-5);
  EXPECT_NEAR(thing->transform().position().y, 1 + std::sqrt(3.0f), 1e-5);
  EXPECT_FLOAT_EQ(thing->transform().rotation(), 60);
}

TEST_F(FittingTest, ParallaxFollowsTheListInWorldUnits) {
  ctx->screen.height = 1600;
  camera->orthographicSize = 8;  // 100 pixels per unit
  engine::GameObject* bg = scene.CreateObject("Parallax");
  auto* layer = bg->CreateChild("Layer");
  auto* parallax = bg->AddComponent<ParallaxBackground>();
  parallax->layers.push_back({layer, 0.5f, 10});
  auto* speed = bg->AddComponent<ParallaxSpeedController>();
  speed->cameraObject = camera;
  float velocity = 300;
  speed->scrollRectVelocityY = [&] { return velocity; };
  engine::Engine::RunFrame();
  // Twice the list's velocity over the pixels per unit: 2 * 300 / 100 = 6.
  EXPECT_FLOAT_EQ(parallax->speed, 6);
  velocity = 0;
  engine::Engine::RunFrame();
  // The speed is overwritten each frame, not accumulated, so a list at rest stops the drift.
  EXPECT_FLOAT_EQ(parallax->speed, 0);
}

TEST(ArrayHelperTest, ShuffleIsFisherYatesFromTheEnd) {
  std::vector<int> one{7};
  int draws = 0;
  ArrayHelper::Shuffle(one, [&](int) { return ++draws, 0; });
  EXPECT_EQ(one, std::vector<int>{7});
  EXPECT_EQ(draws, 0) << "one item draws nothing";

  // With the draws 0, 0, 0 for n = 4, 3, 2: swap(0,3), swap(0,2), swap(0,1).
  std::vector<int> v{1, 2, 3, 4};
  std::vector<int> asked;
  // The comma operator records n and then returns 0 as the draw.
  ArrayHelper::Shuffle(v, [&](int n) { return asked.push_back(n), 0; });
  EXPECT_EQ(asked, (std::vector<int>{4, 3, 2}));
  // The steps are 4 2 3 1, then 3 2 4 1, then 2 3 4 1.
  EXPECT_EQ(v, (std::vector<int>{2, 3, 4, 1}));

  std::vector<int> big(50);
  std::iota(big.begin(), big.end(), 0);
  auto copy = big;
  ArrayHelper::Shuffle(big);
  // Without a supplied draw the order is not predicted; only that no item is lost or duplicated is
  // checked.
  EXPECT_TRUE(std::is_permutation(big.begin(), big.end(), copy.begin()));
  std::vector<int> empty;
  ArrayHelper::Shuffle(empty);
  EXPECT_TRUE(empty.empty());
}

TEST(EnumExtensionsTest, NoFlagMeansSomeBitIsMissing) {
  using G = GameStateSettings;
  EXPECT_FALSE(EnumExtensions::NoFlag(G::All, G::ShapeFalling));
  EXPECT_TRUE(EnumExtensions::NoFlag(G::ShapeFalling, G::ShowGhost));
  // ShapeFalling is present but ShowGhost is not: one missing bit out of several is enough for
  // true.
  EXPECT_TRUE(EnumExtensions::NoFlag(G::ShapeFalling, G::ShapeFalling | G::ShowGhost));
  EXPECT_FALSE(EnumExtensions::NoFlag(G::ShapeFalling | G::ShowGhost, G::ShowGhost));
}

}  // namespace
