// Renderer tests: draw order, and real frames drawn by SDL's software renderer into a surface.
#include "app/renderer.h"
#include "app/workers.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <tuple>
#include <vector>

#include "app/workers.h"
#include "engine/context.h"
#include "engine/engine.h"
#include "engine/ui.h"

namespace app {
namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector2;

const engine::Sprite* AddSquare(const std::string& name, Color c, Vector2 size = {1, 1}) {
  engine::Sprite s;
  s.folder = "Test";
  s.name = name;
  s.size = size;
  engine::VectorArt art;
  engine::VectorPath p;
  p.points = {{-size.x / 2, -size.y / 2}, {size.x / 2, -size.y / 2}, {size.x / 2, size.y / 2}, {-size.x / 2, size.y / 2}};
  p.fill = c;
  art.paths.push_back(p);
  s.art = std::make_shared<const engine::VectorArt>(art);
  return engine::Ctx().resources.AddSprite(s);
}

// Every drawn field of every drawable, changed on an object already drawn, changes the screen's
// signature, so that the changed frame is drawn.
TEST(Signature, ChangesWithEveryDrawnFieldOfEveryDrawable) {
  engine::ScopedTestContext ctx;
  const engine::Sprite* a = AddSquare("a", Color::White());
  const engine::Sprite* b = AddSquare("b", Color::Black());
  engine::Scene scene("scene");
  GameObject* o = scene.CreateObject("thing");
  auto* sprite = o->AddComponent<engine::SpriteRenderer>();
  auto* world = o->AddComponent<engine::WorldText>();
  auto* rect = o->AddComponent<engine::UiRect>();
  auto* image = o->AddComponent<engine::UiImage>();
  auto* text = o->AddComponent<engine::UiText>();
  auto* button = o->AddComponent<engine::UiButton>();
  auto* slider = o->AddComponent<engine::UiSlider>();
  auto* group = o->AddComponent<engine::CanvasGroup>();
  auto* camera = scene.CreateObject("camera")->AddComponent<engine::Camera>();
  scene.mainCamera = camera;
  sprite->sprite = a;
  image->sprite = a;
  struct Case {
    const char* field;
    std::function<void()> change;
  };
  const std::vector<Case> cases = {
      {"object position", [&] { o->transform().localPosition.x += 1; }},
      {"object depth", [&] { o->transform().localPosition.z += 1; }},
      {"object rotation", [&] { o->transform().localRotation += 1; }},
      {"object scale", [&] { o->transform().localScale.y = 2; }},
      {"component enabled", [&] { sprite->enabled = false; }},
      {"SpriteRenderer sprite", [&] { sprite->sprite = b; }},
      {"SpriteRenderer color", [&] { sprite->color.a = 0.5f; }},
      {"SpriteRenderer sortingOrder", [&] { sprite->sortingOrder = 3; }},
      {"WorldText text", [&] { world->text = "x"; }},
      {"WorldText size", [&] { world->size = 2; }},
      {"WorldText color", [&] { world->color.r = 0.5f; }},
      {"WorldText align", [&] { world->align = engine::TextAlign::Left; }},
      {"WorldText sortingOrder", [&] { world->sortingOrder = 2; }},
      {"UiRect anchor", [&] { rect->anchor.x = 0; }},
      {"UiRect pivot", [&] { rect->pivot.y = 1; }},
      {"UiRect offset", [&] { rect->offset.x = 5; }},
      {"UiRect size", [&] { rect->size.y = 7; }},
      {"UiRect stretch", [&] { rect->stretch = true; }},
      {"UiRect ignoreSafeArea", [&] { rect->ignoreSafeArea = true; }},
      {"UiImage sprite", [&] { image->sprite = b; }},
      {"UiImage color", [&] { image->color.g = 0.25f; }},
      {"UiImage cornerRadius", [&] { image->cornerRadius = 12; }},
      {"UiImage preserveAspect", [&] { image->preserveAspect = false; }},
      {"UiText text", [&] { text->text = "y"; }},
      {"UiText fontSize", [&] { text->fontSize = 20; }},
      {"UiText color", [&] { text->color.b = 0.1f; }},
      {"UiText align", [&] { text->align = engine::TextAlign::Right; }},
      {"UiText bold", [&] { text->bold = true; }},
      {"UiButton pressed", [&] { button->pressed = true; }},
      {"UiButton interactable", [&] { button->interactable = false; }},
      {"UiSlider value", [&] { slider->value = 0.5f; }},
      {"UiSlider minValue", [&] { slider->minValue = -1; }},
      {"UiSlider maxValue", [&] { slider->maxValue = 2; }},
      {"UiSlider background", [&] { slider->background.a = 0.5f; }},
      {"UiSlider fill", [&] { slider->fill.r = 0.9f; }},
      {"CanvasGroup alpha", [&] { group->alpha = 0.3f; }},
      {"Camera orthographicSize", [&] { camera->orthographicSize = 3; }},
      {"Camera background", [&] { camera->background.r = 0.2f; }},
      {"Camera position", [&] { camera->transform().localPosition.x = 4; }},
      {"screen size", [&] { engine::Ctx().screen.width += 2; }},
      {"screen safe area", [&] { engine::Ctx().screen.safeTop += 10; }},
      {"a new object", [&] { scene.CreateObject("new"); }},
      {"object active", [&] { o->SetActive(false); }},  // last: hides the drawables above
  };
  const std::vector<engine::Scene*> scenes{&scene};
  for (const Case& c : cases) {
    const uint64_t before = Renderer::Signature(scenes);
    EXPECT_EQ(Renderer::Signature(scenes), before) << "unchanged, before " << c.field;
    c.change();
    EXPECT_NE(Renderer::Signature(scenes), before) << c.field;
  }
}

TEST(CollectWorld, OrdersByFarZThenSortingOrderThenHierarchy) {
  engine::ScopedTestContext ctx;
  const engine::Sprite* pic = AddSquare("a", Color::White());
  engine::Scene persistent("persistent"), scene("scene");
  auto add = [&](engine::Scene& s, const std::string& name, float z, int order) {
    GameObject* o = s.CreateObject(name);
    o->transform().localPosition = {0, 0, z};
    auto* r = o->AddComponent<engine::SpriteRenderer>();
    r->sprite = pic;
    r->sortingOrder = order;
    return o;
  };
  add(scene, "near", -5, 0);
  add(scene, "far", 1, 0);
  add(scene, "plane-later", 0, 0);
  add(scene, "plane-high-order", 0, 3);
  add(persistent, "plane-first", 0, 0);
  add(scene, "hidden", 0, 0)->SetActive(false);
  GameObject* disabled = add(scene, "disabled", 0, 0);
  disabled->GetComponent<engine::SpriteRenderer>()->enabled = false;
  GameObject* label = scene.CreateObject("label");
  label->AddComponent<engine::WorldText>()->text = "7";
  GameObject* ui = add(scene, "ui", 0, 0);
  ui->AddComponent<engine::UiRect>();  // canvas elements are not world sprites

  std::vector<std::string> names;
  for (const WorldItem& it : CollectWorld({&persistent, &scene})) names.push_back(it.object->name);
  EXPECT_EQ(names, (std::vector<std::string>{"far", "plane-first", "plane-later", "label", "plane-high-order", "near"}));
}

// A software renderer drawing into a surface, with a fresh engine context.
class SoftwareFrame : public testing::Test {
 protected:
  int W = 120, H = 200;  // a derived fixture may set another size before SetUp
  engine::ScopedTestContext ctx_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  engine::Scene* scene_ = nullptr;

  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface_, nullptr);
    sdl_ = SDL_CreateSoftwareRenderer(surface_);
    ASSERT_NE(sdl_, nullptr) << SDL_GetError();
    renderer_ = std::make_unique<Renderer>(sdl_);
    renderer_->SetTarget(surface_);
    engine::Ctx().screen.width = W;
    engine::Ctx().screen.height = H;
    engine::Ctx().scenes.Register("t", [](engine::Scene& s) {
      GameObject* cam = s.CreateObject("camera");
      auto* c = cam->AddComponent<engine::Camera>();
      c->orthographicSize = 5;  // 20 pixels a unit
      c->background = Color::Black();
      s.mainCamera = c;
    });
    engine::Ctx().scenes.LoadSceneNow("t");
    scene_ = engine::Ctx().scenes.Current();
  }
  void TearDown() override {
    renderer_.reset();
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (surface_) SDL_FreeSurface(surface_);
    SDL_Quit();
  }
  void Draw() { renderer_->Draw(engine::Engine::LiveScenes()); }
  std::vector<uint8_t> Pixels() const {
    const auto* p = static_cast<const uint8_t*>(surface_->pixels);
    return {p, p + surface_->pitch * H};
  }
  // Pixel at screen x, y from the top.
  std::array<int, 4> Px(int x, int y) const {
    const uint8_t* p = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  GameObject* SpriteAt(const engine::Sprite* s, engine::Vector3 pos, Color tint = Color::White()) {
    GameObject* o = scene_->CreateObject(s->name);
    o->transform().localPosition = pos;
    auto* r = o->AddComponent<engine::SpriteRenderer>();
    r->sprite = s;
    r->color = tint;
    return o;
  }
};

TEST_F(SoftwareFrame, ASpriteIsDrawnWhereTheCameraShowsIt) {
  SpriteAt(AddSquare("red", Color::Hex(0xff0000)), {1, 2, 0});
  Draw();
  // World (1, 2) is 20 px right of and 40 px above the centre (60, 100).
  const auto inside = Px(80, 60);
  EXPECT_GT(inside[0], 240);
  EXPECT_LT(inside[1], 15);
  const auto outside = Px(20, 150);
  EXPECT_LT(outside[0], 10);
  // The square is one unit: 20 pixels across, edges included.
  EXPECT_GT(Px(71, 60)[0], 200);
  EXPECT_LT(Px(68, 60)[0], 40);
  EXPECT_GE(renderer_->stats().quads, 1);
}

TEST_F(SoftwareFrame, NearerSpritesCoverFartherOnesWhateverTheHierarchy) {
  SpriteAt(AddSquare("green", Color::Hex(0x00ff00)), {0, 0, -1});
  SpriteAt(AddSquare("blue", Color::Hex(0x0000ff), {2, 2}), {0, 0, 1});
  Draw();
  const auto centre = Px(60, 100);
  EXPECT_GT(centre[1], 240);
  EXPECT_LT(centre[2], 15);
  const auto ring = Px(60 + 15, 100);  // inside the bigger, farther square only
  EXPECT_GT(ring[2], 240);
}

TEST_F(SoftwareFrame, RotationScaleAndTintApply) {
  GameObject* bar = SpriteAt(AddSquare("bar", Color::White(), {3, 0.5f}), {0, 0, 0}, Color::Hex(0xff8000));
  bar->transform().localRotation = 90;  // now tall and thin (software quads lose exact turns without care)
  Draw();
  const auto above = Px(60, 100 - 25);
  EXPECT_GT(above[0], 240);
  EXPECT_NEAR(above[1], 128, 20);
  EXPECT_LT(above[2], 15);
  EXPECT_LT(Px(60 + 25, 100)[0], 10);
  bar->transform().localScale = {0.1f, 1, 1};  // 0.3 units long after the turn
  Draw();
  EXPECT_LT(Px(60, 100 - 25)[0], 10);
}

TEST_F(SoftwareFrame, TheCanvasDrawsOverTheWorldAndHonoursGroupAlpha) {
  SpriteAt(AddSquare("world", Color::Hex(0x0000ff), {10, 10}), {0, 0, 0});
  GameObject* panel = scene_->CreateObject("panel");
  auto* rect = panel->AddComponent<engine::UiRect>();
  rect->stretch = true;
  rect->offset = {0, 0};
  auto* img = panel->AddComponent<engine::UiImage>();
  img->color = Color::Hex(0xff0000);
  img->cornerRadius = 100;
  Draw();
  EXPECT_GT(Px(60, 100)[0], 240);
  EXPECT_LT(Px(60, 100)[2], 15);
  // The rounded corner leaves the very corner to the world below.
  EXPECT_GT(Px(1, 1)[2], 200);
  auto* group = panel->AddComponent<engine::CanvasGroup>();
  group->alpha = 0;
  Draw();
  EXPECT_GT(Px(60, 100)[2], 240);
  group->alpha = 0.5f;
  Draw();
  const auto half = Px(60, 100);
  EXPECT_NEAR(half[0], 128, 12);
  EXPECT_NEAR(half[2], 128, 12);
}

TEST_F(SoftwareFrame, TextIsDrawnAndItsTexturesAreReused) {
  GameObject* o = scene_->CreateObject("text");
  o->AddComponent<engine::UiRect>()->size = {1080, 400};
  auto* t = o->AddComponent<engine::UiText>();
  t->text = "HEX";
  t->fontSize = 300;
  t->color = Color::Hex(0x00ff00);
  GameObject* w = scene_->CreateObject("world text");
  auto* wt = w->AddComponent<engine::WorldText>();
  wt->text = "7";
  wt->size = 1;
  w->transform().localPosition = {0, -3, 0};
  Draw();
  int green = 0;
  for (int y = 70; y < 130; ++y)
    for (int x = 0; x < W; ++x) green += Px(x, y)[1] > 128 && Px(x, y)[0] < 60;
  EXPECT_GT(green, 100);
  int white = 0;  // the world text, 60 pixels below the centre
  for (int y = 145; y < 175; ++y)
    for (int x = 45; x < 75; ++x) white += Px(x, y)[0] > 128;
  EXPECT_GT(white, 10);
  const int made = renderer_->texts().created();
  for (int i = 0; i < 5; ++i) Draw();
  EXPECT_EQ(renderer_->texts().created(), made);
  t->color = Color::Hex(0xff0000);  // a new colour is a tint, not a new texture
  Draw();
  EXPECT_EQ(renderer_->texts().created(), made);
  // A text growing over many frames reuses a few sizes.
  for (int i = 0; i < 60; ++i) {
    w->transform().localScale = {1 + i / 30.0f, 1 + i / 30.0f, 1};
    Draw();
  }
  EXPECT_LT(renderer_->texts().created() - made, 25);
}

// A text between two of the cache's size steps is drawn scaled from the nearer one while its size
// changes; once its size holds it is made at that size and goes out as a straight copy.
TEST_F(SoftwareFrame, AStillTextBetweenSizeStepsIsMadeAtItsSizeAndCopied) {
  GameObject* o = scene_->CreateObject("score");
  o->AddComponent<engine::UiRect>()->size = {1080, 400};
  auto* t = o->AddComponent<engine::UiText>();
  t->text = "1250";
  t->fontSize = 397;  // 44.1 pixels: off the steps (42.8, 45.4)
  Draw();
  EXPECT_EQ(renderer_->stats().copies, 0) << "first seen: scaled from a step";
  const int made = renderer_->texts().created();
  Draw();
  EXPECT_EQ(renderer_->stats().copies, 1) << "still: a copy";
  EXPECT_EQ(renderer_->texts().created(), made + 1);
  int lit = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) lit += Px(x, y)[0] > 128;
  EXPECT_GT(lit, 200);
  renderer_->Invalidate();
  Draw();
  EXPECT_EQ(renderer_->stats().copies, 1);
  EXPECT_EQ(renderer_->texts().created(), made + 1) << "made once";
  // Growing every frame, it stays on the steps: a few textures, not one a frame.
  for (int i = 0; i < 40; ++i) {
    t->fontSize = 397 + 6.0f * i;
    Draw();
  }
  EXPECT_LT(renderer_->texts().created() - made, 12);
}

// A text drawn scaled (growing, as a popup's does) is resampled by our compositor as the frame is
// composed instead of going through SDL's triangle blitter: as much of it, in the same place, as
// SDL draws, and a frame drawn in part equals the whole one.
TEST_F(SoftwareFrame, AScaledTextIsResampledAsTheFrameIsComposed) {
  GameObject* o = scene_->CreateObject("popup");
  o->AddComponent<engine::UiRect>()->size = {1080, 600};
  auto* t = o->AddComponent<engine::UiText>();
  t->text = "+250";
  t->color = Color::Hex(0xff8040);
  GameObject* dot = SpriteAt(AddSquare("dot", Color::Hex(0x20c0ff), {0.5f, 0.5f}), {-2.5f, 0, 0});
  SDL_Surface* bySdlSurface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(bySdlSurface, nullptr);
  SDL_Renderer* bySdlRenderer = SDL_CreateSoftwareRenderer(bySdlSurface);
  ASSERT_NE(bySdlRenderer, nullptr);
  {
    Renderer bySdl(bySdlRenderer);  // no target of its own: SDL composes its frames
    // Red and its centre over the frame.
    auto mass = [&](const SDL_Surface* s) {
      double m = 0, x = 0, y = 0;
      for (int j = 0; j < H; ++j)
        for (int i = 0; i < W; ++i) {
          const double r = static_cast<const uint8_t*>(s->pixels)[j * s->pitch + i * 4] / 255.0;
          m += r;
          x += r * i;
          y += r * j;
        }
      return std::array<double, 3>{m, x / std::max(m, 1e-9), y / std::max(m, 1e-9)};
    };
    for (int frame = 0; frame < 4; ++frame) {
      t->fontSize = 300 + 37.0f * frame;  // every frame another size: scaled from a step
      Draw();
      bySdl.Draw(engine::Engine::LiveScenes());
      EXPECT_EQ(renderer_->stats().bySdl, 0) << frame;
      EXPECT_EQ(renderer_->stats().inPlace, 1) << frame;
      const auto ours = mass(surface_), sdls = mass(bySdlSurface);
      ASSERT_GT(sdls[0], 150) << frame;
      EXPECT_NEAR(ours[0], sdls[0], sdls[0] * 0.06) << frame;
      EXPECT_NEAR(ours[1], sdls[1], 1.0) << frame;
      EXPECT_NEAR(ours[2], sdls[2], 1.0) << frame;
    }
  }
  SDL_DestroyRenderer(bySdlRenderer);
  SDL_FreeSurface(bySdlSurface);
  dot->transform().localPosition.x += 0.3f;
  Draw();
  ASSERT_FALSE(renderer_->wholeFrame());
  const std::vector<uint8_t> partial = Pixels();
  renderer_->Invalidate();
  Draw();
  EXPECT_EQ(Pixels(), partial);
}

TEST_F(SoftwareFrame, AWordTooWideForItsBoxShrinksInsteadOfBreaking) {
  GameObject* o = scene_->CreateObject("label");
  auto* r = o->AddComponent<engine::UiRect>();
  r->size = {500, 300};  // 52 x 31 pixels in the middle of the screen
  auto* t = o->AddComponent<engine::UiText>();
  t->text = "Auto-rotate";
  t->fontSize = 200;
  Draw();
  const int x0 = 60 - 26, x1 = 60 + 26;
  int inside = 0, outside = 0, rowsLit = 0;
  for (int y = 0; y < H; ++y) {
    bool lit = false;
    for (int x = 0; x < W; ++x) {
      if (Px(x, y)[0] < 100) continue;
      lit = true;
      (x >= x0 - 1 && x <= x1 + 1 ? inside : outside)++;
    }
    rowsLit += lit;
  }
  EXPECT_GT(inside, 20);
  EXPECT_EQ(outside, 0);
  EXPECT_LT(rowsLit, 12);  // one line, not two
}

TEST_F(SoftwareFrame, PicturesAreRasterisedOnceAndAgainOnlyWhenTheSizeChanges) {
  SpriteAt(AddSquare("a", Color::White()), {0, 0, 0});
  SpriteAt(AddSquare("a", Color::White()), {2, 0, 0});  // same path: same picture
  Draw();
  Draw();
  EXPECT_EQ(renderer_->atlas().rasterisations(), 1);
  scene_->mainCamera->orthographicSize = 5.1f;  // 2% closer: still good enough
  Draw();
  EXPECT_EQ(renderer_->atlas().rasterisations(), 1);
  scene_->mainCamera->orthographicSize = 2.5f;  // twice the pixels a unit
  Draw();
  EXPECT_EQ(renderer_->atlas().rasterisations(), 1);  // drawn scaled until the new size settles
  for (int i = 0; i < ArtAtlas::SettleFrames; ++i) Draw();
  EXPECT_EQ(renderer_->atlas().rasterisations(), 2);
  EXPECT_NEAR(renderer_->atlas().Get(*engine::Ctx().resources.LoadSprite("Test/a"))->pixelsPerUnit, 40, 0.5f);
  // New art for the same picture is rasterised again.
  AddSquare("a", Color::Hex(0xff0000));
  Draw();
  EXPECT_EQ(renderer_->atlas().rasterisations(), 3);
  EXPECT_LT(Px(60, 100)[1], 15);
}

// An atlas page starts small and grows when a picture does not fit: the pictures already on it
// stay where they were and look the same, and are not rasterised again.
TEST_F(SoftwareFrame, AGrowingAtlasPageKeepsItsPictures) {
  SpriteAt(AddSquare("red", Color::Hex(0xff0000)), {0, 2, 0});
  SpriteAt(AddSquare("blue", Color::Hex(0x0000ff), {0.5f, 0.5f}), {1, -1, 0});
  Draw();
  ASSERT_EQ(renderer_->atlas().pages(), 1);
  EXPECT_EQ(renderer_->atlas().pageRows(0), ArtAtlas::FirstPageRows);
  const auto before = std::vector<uint8_t>(static_cast<uint8_t*>(surface_->pixels),
                                           static_cast<uint8_t*>(surface_->pixels) + surface_->pitch * H);
  // Taller than the page (at 20 pixels a unit), off screen.
  GameObject* tall = SpriteAt(AddSquare("tall", Color::Hex(0x00ff00), {1, 14}), {10, 0, 0});
  Draw();
  EXPECT_EQ(renderer_->atlas().pages(), 1);
  EXPECT_EQ(renderer_->atlas().pageRows(0), 2 * ArtAtlas::FirstPageRows);
  EXPECT_EQ(renderer_->atlas().rasterisations(), 3);
  EXPECT_EQ(before, std::vector<uint8_t>(static_cast<uint8_t*>(surface_->pixels),
                                         static_cast<uint8_t*>(surface_->pixels) + surface_->pitch * H));
  tall->transform().localPosition = {-2, 0, 0};
  Draw();
  EXPECT_EQ(renderer_->atlas().rasterisations(), 3);
  for (int y : {10, 100, 190}) EXPECT_GT(Px(20, y)[1], 240) << "the tall picture at y " << y;
  EXPECT_GT(Px(60, 60)[0], 240) << "the red square";
  EXPECT_GT(Px(80, 120)[2], 240) << "the blue square";
}

TEST_F(SoftwareFrame, ManyHexesGoOutInFewDrawCalls) {
  const engine::Sprite* a = AddSquare("a", Color::White(), {0.2f, 0.2f});
  const engine::Sprite* b = AddSquare("b", Color::Hex(0x808080), {0.2f, 0.2f});
  for (int i = 0; i < 400; ++i) SpriteAt(i % 2 ? a : b, {-2.5f + (i % 20) * 0.25f, -4.5f + (i / 20) * 0.45f, 1});
  Draw();
  EXPECT_EQ(renderer_->stats().quads, 400);
  EXPECT_LE(renderer_->stats().drawCalls, 2);
  // Upright at their own size on whole pixels: plain copies, tinted or not.
  EXPECT_EQ(renderer_->stats().copies, 400);
  EXPECT_GT(Px(60, 100)[0], 100);
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// The software renderer keeps the board's pictures in a layer: drawn once, copied while they
// stay put, drawn again where one of them moves, and the frame looks the same either way.
TEST_F(SoftwareFrame, BoardLayerIsReusedUntilABoardPictureChanges) {
  const engine::Sprite* cell = [] {
    engine::Sprite s = *AddSquare("cell", Color::Hex(0x3366cc));
    s.folder = "BoardParts";
    s.name = "Test_Inner";
    return engine::Ctx().resources.AddSprite(s);
  }();
  GameObject* a = SpriteAt(cell, {-1, 0, 1});
  SpriteAt(cell, {1, 1, 1});
  SpriteAt(AddSquare("piece", Color::Hex(0xff0000)), {0, 0, 0});
  Draw();
  EXPECT_EQ(renderer_->stats().layerRedraws, 1);
  const auto first = Pixels();
  Draw();
  EXPECT_EQ(renderer_->stats().layerRedraws, 0);
  EXPECT_EQ(first, Pixels());
  EXPECT_GT(Px(40, 100)[2], 180) << "the cell on the left";
  EXPECT_GT(Px(60, 100)[0], 240) << "the piece over the layer";
  a->transform().localPosition = {-2, 0, 1};
  Draw();
  EXPECT_EQ(renderer_->stats().layerRedraws, 1);
  EXPECT_FALSE(renderer_->wholeFrame());
  EXPECT_LT(Px(40, 100)[2], 40) << "the moved cell left its old place";
  EXPECT_GT(Px(20, 100)[2], 180);
}

// Only where the frame changed is it drawn again: nothing for an unchanged frame; the old and new
// places of a moved picture, and not the far corner; the whole frame when told. Each frame equals
// the same frame drawn whole.
TEST_F(SoftwareFrame, OnlyWhatChangedIsDrawnAgain) {
  GameObject* moving = SpriteAt(AddSquare("red", Color::Hex(0xff0000)), {-1, 2, 0});
  SpriteAt(AddSquare("green", Color::Hex(0x00ff00)), {1, -3, 0});
  GameObject* label = scene_->CreateObject("label");
  label->transform().localPosition = {0, 0, -1};
  label->AddComponent<engine::WorldText>()->text = "12";
  Draw();
  EXPECT_TRUE(renderer_->wholeFrame());
  auto drawnWhole = [&] {
    const auto incremental = Pixels();
    renderer_->Invalidate();
    Draw();
    return incremental == Pixels();
  };
  Draw();
  EXPECT_FALSE(renderer_->wholeFrame());
  EXPECT_TRUE(renderer_->damage().empty());
  EXPECT_EQ(renderer_->stats().redrawn, 0);

  struct Case {
    const char* what;
    std::function<void()> change;
    SDL_Point changed, untouched;
  };
  const std::vector<Case> cases = {
      {"a picture moves", [&] { moving->transform().localPosition = {0.5f, 2.5f, 0}; }, {40, 60}, {80, 160}},
      {"a text changes", [&] { label->GetComponent<engine::WorldText>()->text = "13"; }, {60, 100}, {20, 20}},
      {"a picture goes behind another",
       [&] {
         moving->transform().localPosition = {1, -2.6f, 2};
         moving->GetComponent<engine::SpriteRenderer>()->color = Color::White();
       },
       {80, 150}, {10, 190}},
      {"it comes in front again", [&] { moving->transform().localPosition.z = -2; }, {80, 150}, {10, 10}},
      {"it fades out", [&] { moving->GetComponent<engine::SpriteRenderer>()->color.a = 0; }, {80, 150}, {10, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Draw();  // settled
    c.change();
    Draw();
    ASSERT_FALSE(renderer_->wholeFrame());
    auto inDamage = [&](SDL_Point p) {
      for (const SDL_Rect& r : renderer_->damage())
        if (SDL_PointInRect(&p, &r)) return true;
      return false;
    };
    EXPECT_TRUE(inDamage(c.changed));
    EXPECT_FALSE(inDamage(c.untouched));
    EXPECT_LT(renderer_->stats().damagedPixels, W * H / 2);
    EXPECT_TRUE(drawnWhole());
  }
  // Unseen, it moves without drawing anything.
  moving->transform().localPosition = {-1, 2, 0};
  Draw();
  EXPECT_TRUE(renderer_->damage().empty());
  renderer_->Invalidate();
  Draw();
  EXPECT_TRUE(renderer_->wholeFrame());
}

// New art for a picture is rasterised into its old place in the atlas: the same texture and
// texture coordinates, other pixels. Where it is shown is drawn again.
TEST_F(SoftwareFrame, NewArtInAPicturesOldAtlasPlaceIsDrawnAgain) {
  SpriteAt(AddSquare("swap", Color::Hex(0xff0000)), {-1, 2, 0});
  SpriteAt(AddSquare("still", Color::Hex(0x00ff00)), {1, -3, 0});
  Draw();
  Draw();
  const int rasterised = renderer_->atlas().rasterisations();
  AddSquare("swap", Color::Hex(0x0000ff));
  Draw();
  ASSERT_EQ(renderer_->atlas().rasterisations(), rasterised + 1);
  EXPECT_FALSE(renderer_->wholeFrame());
  EXPECT_GT(Px(40, 60)[2], 240) << "the new art";
  EXPECT_LT(Px(40, 60)[0], 15);
  EXPECT_GT(Px(80, 160)[1], 240) << "the other picture stays";
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// Big enough for pictures near the atlas page's size.
class LargeSoftwareFrame : public SoftwareFrame {
 protected:
  LargeSoftwareFrame() { W = H = 1100; }
};

// A picture shown a little larger than it was rasterised goes through SDL's triangle blitter,
// whose texel arithmetic overflowed for a big quad read from the far end of an atlas page: the
// blit read outside the page (wrong colours, or a crash on a busy level).
TEST_F(LargeSoftwareFrame, ABigScaledPictureFromTheFarEndOfAPageKeepsItsColour) {
  scene_->mainCamera->orthographicSize = 0.55f;  // 1000 pixels a unit
  // Taller first on the shelf: the blue square is packed to the right of the red one.
  SpriteAt(AddSquare("red", Color::Hex(0xff0000), {0.96f, 0.96f}), {3, 0, 0});  // off screen
  GameObject* blue = SpriteAt(AddSquare("blue", Color::Hex(0x0000ff), {0.95f, 0.95f}), {0, 0, 0});
  Draw();
  ASSERT_EQ(renderer_->atlas().rasterisations(), 2);
  const AtlasEntry* e = renderer_->atlas().Get(*blue->GetComponent<engine::SpriteRenderer>()->sprite);
  ASSERT_NE(e, nullptr);
  ASSERT_GT(e->u1, 0.9f) << "the blue square should sit at the far end of its page";
  blue->transform().localScale = {1.04f, 1.04f, 1};  // within the atlas's tolerance: drawn scaled
  Draw();
  EXPECT_EQ(renderer_->atlas().rasterisations(), 2);
  for (int y : {320, 550, 780})
    for (int x : {320, 550, 780}) {
      const auto p = Px(x, y);
      EXPECT_TRUE(p[2] > 240 && p[0] < 15 && p[1] < 15) << "at " << x << ", " << y << ": " << p[0] << " " << p[1] << " " << p[2];
    }
}

// A whole frame, and then one drawn in part, composed in bands over three threads give the very
// pixels of the same frames composed on one: the board layer under translucent, tinted, turned
// and overlapping pictures.
TEST_F(LargeSoftwareFrame, FramesComposedOverSeveralThreadsEqualThoseComposedOnOne) {
  engine::Sprite board;
  board.folder = "BoardParts";
  board.name = "cells";
  board.size = {3, 3};
  engine::VectorArt art;
  engine::VectorPath hex;
  for (int k = 0; k < 6; ++k) {
    const float a = k * engine::mathf::Pi / 3;
    hex.points.push_back({1.5f * std::cos(a), 1.5f * std::sin(a)});
  }
  hex.fill = Color::Hex(0x204060);
  art.paths.push_back(hex);
  board.art = std::make_shared<const engine::VectorArt>(art);
  SpriteAt(engine::Ctx().resources.AddSprite(board), {0, 0, 5});
  const engine::Sprite* red = AddSquare("red", Color::Hex(0xe02010).WithAlpha(0.8f), {0.9f, 0.6f});
  const engine::Sprite* white = AddSquare("white", Color::White(), {0.5f, 0.5f});
  std::vector<GameObject*> pieces;
  for (int i = 0; i < 120; ++i) {
    GameObject* o = SpriteAt(i % 3 ? red : white, {-2.6f + (i % 12) * 0.47f, -2.6f + (i / 12) * 0.53f, 1},
                             Color(0.3f + (i % 7) * 0.1f, 1, 0.5f, 0.35f + (i % 5) * 0.15f));
    if (i % 4 == 0) o->transform().localRotation = 17.0f * i;
    pieces.push_back(o);
  }
  Workers one(1), three(3);
  auto frame = [&](Workers& w, bool whole) {
    renderer_->UseWorkers(&w);
    if (whole) renderer_->Invalidate();
    Draw();
    return Pixels();
  };
  const std::vector<uint8_t> single = frame(one, true);
  EXPECT_EQ(frame(three, true), single);
  EXPECT_GT(renderer_->stats().parts, 20) << "composed in bands";
  EXPECT_EQ(renderer_->stats().bySdl, 0);
  EXPECT_GT(renderer_->stats().layerRedraws, 0);
  for (int i = 0; i < 30; ++i) pieces[static_cast<size_t>(i * 4)]->transform().localPosition.x += 0.3f;
  const std::vector<uint8_t> partial = frame(three, false);
  EXPECT_FALSE(renderer_->wholeFrame());
  EXPECT_GT(renderer_->stats().damagedPixels, int64_t{1} << 18) << "enough to share out";
  EXPECT_EQ(partial, frame(one, true));
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// A picture with an inner stripe and a hole in one corner, so a turn or a mirror shows.
const engine::Sprite* AddMarkedPicture() {
  engine::Sprite s;
  s.folder = "Test";
  s.name = "marked";
  s.size = {1.6f, 1.2f};
  engine::VectorArt art;
  engine::VectorPath body;
  body.points = {{-0.8f, -0.6f}, {0.8f, -0.6f}, {0.8f, 0.6f}, {-0.3f, 0.6f}, {-0.8f, 0.1f}};
  body.fill = Color::Hex(0x3080e0);
  body.stroke = Color::Hex(0xffffff);
  body.strokeWidth = 0.08f;
  art.paths.push_back(body);
  engine::VectorPath stripe;
  stripe.points = {{-0.5f, -0.4f}, {0.6f, -0.4f}, {0.6f, -0.1f}, {-0.5f, -0.1f}};
  stripe.fill = Color::Hex(0xf0c020);
  art.paths.push_back(stripe);
  s.art = std::make_shared<const engine::VectorArt>(art);
  return engine::Ctx().resources.AddSprite(s);
}

class TurnedSoftwareFrame : public SoftwareFrame {
 protected:
  TurnedSoftwareFrame() { W = H = 160; }
  std::vector<uint8_t> Pixels() const {
    const auto* p = static_cast<const uint8_t*>(surface_->pixels);
    return {p, p + surface_->pitch * H};
  }
  // The picture as the triangle path draws it: its quad turned and scaled, sampled by SDL.
  void DrawByTriangles(const engine::Sprite& s, const GameObject& o, Color tint) {
    const AtlasEntry* e = renderer_->atlas().Get(s);
    ASSERT_NE(e, nullptr);
    const engine::Transform& t = o.transform();
    const float ppu = H / (2 * scene_->mainCamera->orthographicSize);
    const Vector2 local[4] = {{-e->half.x, -e->half.y}, {e->half.x, -e->half.y}, {e->half.x, e->half.y}, {-e->half.x, e->half.y}};
    const SDL_FPoint uv[4] = {{e->u0, e->v1}, {e->u1, e->v1}, {e->u1, e->v0}, {e->u0, e->v0}};
    const auto c = [](float v) { return static_cast<Uint8>(std::lround(v * 255)); };
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
      const Vector2 r = engine::mathf::Rotate({local[i].x * t.lossyScale().x, local[i].y * t.lossyScale().y}, t.rotation());
      v[i] = {{(t.position().x + r.x) * ppu + W / 2.0f, H / 2.0f - (t.position().y + r.y) * ppu},
              {c(tint.r), c(tint.g), c(tint.b), c(tint.a)}, uv[i]};
    }
    // An axis-aligned quad would become a plain copy and lose its turn or mirror: keep it off
    // the pixel grid by far less than a pixel, as the renderer did.
    v[0].position.x += 0.01f;
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
    SDL_RenderClear(sdl_);
    ASSERT_EQ(SDL_RenderGeometry(sdl_, e->texture, v, 4, idx, 6), 0) << SDL_GetError();
    SDL_RenderFlush(sdl_);
  }
};

// A turned, scaled or mirrored picture goes out as an upright copy resampled by the atlas. It must
// look like the art drawn at that turn and scale (rasterised so, over the same background), and
// like the triangle-drawn picture it replaces, within what the triangle blitter's own sampling
// gives (it takes the nearest texel and runs up to a pixel off).
TEST_F(TurnedSoftwareFrame, ATurnedPictureMatchesTheArtDrawnAtItsTurnAndTheTriangleDrawnOne) {
  const engine::Sprite* s = AddMarkedPicture();
  struct Case {
    float degrees;
    Vector2 scale;
    Color tint;
    Vector2 at;  // whole pixels, so that the copy sits where the art does
  };
  scene_->mainCamera->orthographicSize = 2.5f;  // 32 pixels a unit: the picture is 51 x 38
  const std::vector<Case> cases = {
      {17, {1, 1}, Color::White(), {0, 0}},
      {60, {1, 1}, Color::White(), {0.5f, -0.25f}},
      {90, {1, 1}, Color::White(), {0, 0}},
      {180, {1, 1}, Color::Hex(0x80ff40, 0.6f), {0, 0}},
      {-135, {1.25f, 1.25f}, Color::White(), {0.5f, 0.5f}},
      {0, {-1, 1}, Color::White(), {0, 0}},         // mirrored
      {0, {1.5f, 1.5f}, Color::White(), {0, 0}},    // larger than rasterised
      {300, {0.75f, -0.75f}, Color::Hex(0xffffff, 0.5f), {-1, 0.25f}},
  };
  GameObject* o = SpriteAt(s, {0, 0, 0});
  auto* r = o->GetComponent<engine::SpriteRenderer>();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.degrees << " degrees, scale " << c.scale.x << " x " << c.scale.y);
    o->transform().localPosition = {c.at.x, c.at.y, 0};
    o->transform().localRotation = c.degrees;
    o->transform().localScale = {c.scale.x, c.scale.y, 1};
    r->color = c.tint;
    const int before = renderer_->atlas().turnedResamples();
    // The frame after a change shows the picture in motion, on the coarser grid; the next one,
    // still, exactly: that one is compared.
    Draw();
    renderer_->Invalidate();  // the triangles below drew over the kept frame
    Draw();
    EXPECT_GE(renderer_->atlas().turnedResamples(), before + 1) << "drawn as a resampled copy";
    EXPECT_LE(renderer_->atlas().turnedResamples(), before + 2);
    const std::vector<uint8_t> copied = Pixels();

    // The art itself turned and scaled, rasterised over black at the same place.
    engine::VectorArt turned = *s->art;
    for (engine::VectorPath& p : turned.paths) {
      for (Vector2& v : p.points) v = engine::mathf::Rotate({v.x * c.scale.x, v.y * c.scale.y}, c.degrees);
      p.strokeWidth *= std::fabs(c.scale.x);
    }
    const Image art = RasterizeArt(turned, {4, 4}, 32, 0);  // 128 pixels, centred on the picture
    std::vector<uint8_t> truth(copied.size(), 0);
    const int left = W / 2 + static_cast<int>(c.at.x * 32) - 64, top = H / 2 - static_cast<int>(c.at.y * 32) - 64;
    for (int y = 0; y < art.height; ++y)
      for (int x = 0; x < art.width; ++x) {
        const uint8_t* q = art.At(x, y);
        const float a = q[3] / 255.0f * c.tint.a;
        const float tint[3] = {c.tint.r, c.tint.g, c.tint.b};
        for (int k = 0; k < 3; ++k)
          truth[static_cast<size_t>((top + y) * W + left + x) * 4 + k] = static_cast<uint8_t>(std::lround(q[k] * tint[k] * a));
      }
    DrawByTriangles(*s, *o, c.tint);
    const std::vector<uint8_t> triangles = Pixels();

    // Mean and worst channel difference over the picture, and the mean after a 3 x 3 box blur
    // (which forgives sampling at the edges but not a turn, a mirror or a shift).
    auto compare = [&](const std::vector<uint8_t>& ref) {
      auto blur = [&](const std::vector<uint8_t>& img, int x, int y, int k) {
        int sum = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            sum += img[static_cast<size_t>(std::clamp(y + dy, 0, H - 1) * W + std::clamp(x + dx, 0, W - 1)) * 4 + k];
        return sum / 9.0;
      };
      double sum = 0, blurred = 0, lit = 0;
      int worst = 0;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
          for (int k = 0; k < 3; ++k) {
            const size_t i = static_cast<size_t>(y * W + x) * 4 + k;
            const int d = std::abs(copied[i] - ref[i]);
            sum += d;
            worst = std::max(worst, d);
            blurred += std::fabs(blur(copied, x, y, k) - blur(ref, x, y, k));
            lit += ref[i] > 0 || copied[i] > 0;
          }
      return std::array<double, 4>{sum / std::max(lit, 1.0), static_cast<double>(worst), blurred / std::max(lit, 1.0), lit};
    };
    const auto vsArt = compare(truth);
    ASSERT_GT(vsArt[3], 2000) << "the picture is on screen";
    // Measured: 2.5 to 8.5, at most 103, blurred 1.5 to 5.2 (a pixel's shift doubles them).
    EXPECT_LT(vsArt[0], 10) << "mean against the art";
    EXPECT_LT(vsArt[1], 128) << "worst against the art";
    EXPECT_LT(vsArt[2], 6.5) << "blurred mean against the art";
    // Measured: blurred 8.5 to 27.4 (the triangle blitter is the farther from the art).
    const auto vsTriangles = compare(triangles);
    EXPECT_LT(vsTriangles[2], 35) << "blurred mean against the triangle-drawn picture";
  }
}

// A frame's turned pictures are made together on the worker threads by the fast resampler: the
// frame must be the one the plain loop on one thread gives, word for word, over turns, sizes,
// mirrors and tints (still, and then in motion on the coarser grid).
TEST_F(TurnedSoftwareFrame, ThreadsAndTheFastResamplerDrawThePlainLoopsFrame) {
  const engine::Sprite* s = AddMarkedPicture();
  scene_->mainCamera->orthographicSize = 2.5f;  // 32 pixels a unit
  const float angles[] = {0, 17, 90, 133, 200, -45};
  const Vector2 scales[] = {{1, 1}, {0.55f, 0.55f}, {1.3f, 1.3f}, {-1, 1}, {0.8f, -1.2f}};
  const Color tints[] = {Color::White(), Color::Hex(0x80ff40, 0.6f), Color::Hex(0xff4080)};
  std::vector<GameObject*> pieces;
  for (int i = 0; i < 6 * 5; ++i) {
    GameObject* o = SpriteAt(s, {-2.0f + (i % 6) * 0.8f, -2.0f + (i / 6) * 1.0f, 0}, tints[i % 3]);
    o->transform().localRotation = angles[i % 6];
    o->transform().localScale = {scales[i / 6].x, scales[i / 6].y, 1};
    pieces.push_back(o);
  }
  SDL_Surface* plainSurface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(plainSurface, nullptr);
  SDL_Renderer* plainSdl = SDL_CreateSoftwareRenderer(plainSurface);
  ASSERT_NE(plainSdl, nullptr);
  {
    Workers four(4), one(1);
    renderer_->atlas().SetResampling(four, false, 0);  // on the threads however few the pixels
    Renderer plain(plainSdl);
    plain.atlas().SetResampling(one, true);
    for (int frame = 0; frame < 3; ++frame) {
      if (frame == 2)
        for (GameObject* o : pieces) o->transform().localRotation += 3.3f;  // in motion
      const int before = renderer_->atlas().turnedResamples();
      Draw();
      plain.Draw(engine::Engine::LiveScenes());
      if (frame != 1) {
        EXPECT_GE(renderer_->atlas().turnedResamples(), before + 25) << "frame " << frame;
      }
      EXPECT_EQ(renderer_->atlas().turnedResamples(), plain.atlas().turnedResamples());
      const auto* a = static_cast<const uint8_t*>(surface_->pixels);
      const auto* b = static_cast<const uint8_t*>(plainSurface->pixels);
      ASSERT_EQ(surface_->pitch, plainSurface->pitch);
      int differ = 0, lit = 0;
      for (int i = 0; i < surface_->pitch * H; ++i) {
        differ += a[i] != b[i];
        lit += a[i] > 40;
      }
      EXPECT_EQ(differ, 0) << "frame " << frame;
      EXPECT_GT(lit, W * H / 2) << "the pictures are drawn";
    }
    renderer_->atlas().SetResampling(Workers::Shared(), false);
  }
  SDL_DestroyRenderer(plainSdl);
  SDL_FreeSurface(plainSurface);
}

// A turned picture on the canvas (a level picture's hex pieces) goes out as a resampled copy too:
// as much of it, in the same place, as upright.
TEST_F(TurnedSoftwareFrame, ATurnedCanvasPictureIsACopyOfTheSameMassAndPlace) {
  const engine::Sprite* s = AddMarkedPicture();
  GameObject* o = scene_->CreateObject("piece");
  o->AddComponent<engine::UiRect>()->size = {400, 300};
  auto* img = o->AddComponent<engine::UiImage>();
  img->sprite = s;
  // How much blue over red there is, and where: filtering moves it about, but keeps its sum.
  struct Mass {
    double blue = 0, x = 0, y = 0;
  };
  auto measure = [&] {
    Mass m;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (const int k = Px(x, y)[2] - Px(x, y)[0]; k > 0) {
          m.blue += k / 255.0;
          m.x += k / 255.0 * (x + 0.5);
          m.y += k / 255.0 * (y + 0.5);
        }
    if (m.blue > 0) {
      m.x /= m.blue;
      m.y /= m.blue;
    }
    return m;
  };
  Draw();
  EXPECT_EQ(renderer_->stats().copies, 1) << "upright at its raster's size: a copy already";
  const Mass upright = measure();
  ASSERT_GT(upright.blue, 300);
  const float angles[] = {30, 90, 145};
  for (const float degrees : angles) {
    o->transform().localRotation = degrees;
    const int before = renderer_->atlas().turnedResamples();
    renderer_->Invalidate();
    Draw();
    EXPECT_EQ(renderer_->atlas().turnedResamples(), before + 1) << degrees;
    EXPECT_EQ(renderer_->stats().copies, 1) << degrees;
    const Mass turned = measure();
    EXPECT_NEAR(turned.blue, upright.blue, upright.blue * 0.04) << degrees;
    // The blue body's centre turns about the picture's centre (80, 80).
    const float rad = degrees * engine::mathf::Deg2Rad;
    const double dx = upright.x - 80, dy = upright.y - 80;
    EXPECT_NEAR(turned.x, 80 + dx * std::cos(rad) + dy * std::sin(rad), 1.0) << degrees;
    EXPECT_NEAR(turned.y, 80 - dx * std::sin(rad) + dy * std::cos(rad), 1.0) << degrees;
  }
}

// The zone turned with the board is larger than a page: it gets a texture of its own, reused from
// frame to frame while it zooms, and every frame equals the same frames drawn whole.
TEST_F(TurnedSoftwareFrame, APictureLargerThanAPageIsACopyOfItsOwnWhileItZooms) {
  const engine::Sprite* s = AddMarkedPicture();
  GameObject* big = SpriteAt(s, {0.3f, -0.2f, 0});
  SDL_Surface* wholeSurface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(wholeSurface, nullptr);
  SDL_Renderer* wholeSdl = SDL_CreateSoftwareRenderer(wholeSurface);
  ASSERT_NE(wholeSdl, nullptr);
  {
    Renderer whole(wholeSdl);
    for (int frame = 0; frame < 6; ++frame) {
      // 16 pixels a unit: 640 x 480 and more, turned.
      const float k = 25 + 0.7f * frame;
      big->transform().localScale = {k, k, 1};
      big->transform().localRotation = 60 + 2.0f * frame;
      const int before = renderer_->atlas().turnedResamples();
      Draw();
      whole.Invalidate();
      whole.Draw(engine::Engine::LiveScenes());
      EXPECT_EQ(renderer_->atlas().turnedResamples(), before + 1) << "frame " << frame;
      EXPECT_EQ(renderer_->stats().copies, 1) << "frame " << frame;
      EXPECT_EQ(std::memcmp(surface_->pixels, wholeSurface->pixels, static_cast<size_t>(surface_->pitch) * H), 0)
          << "frame " << frame;
    }
    EXPECT_LE(renderer_->atlas().turnedPages(), 1);
  }
  SDL_DestroyRenderer(wholeSdl);
  SDL_FreeSurface(wholeSurface);
}

// A board turning or an explosion spinning: pictures in motion are made on a coarser grid, so a
// burst of nearly equal angles shares pictures; once still, each is made exactly again, and the
// frame is the one a renderer that saw only the still board draws.
TEST_F(TurnedSoftwareFrame, PicturesInMotionShareACoarserGridAndStillOnesAreExact) {
  const engine::Sprite* s = AddMarkedPicture();
  std::vector<GameObject*> pieces;
  for (int i = 0; i < 40; ++i) pieces.push_back(SpriteAt(s, {-2.0f + (i % 8) * 0.5f, -2.0f + (i / 8) * 1.0f, 0}));
  // Angles 0.2 degrees apart over 8: a few steps of the fine grid, half as many of the coarse one.
  auto turn = [&](float by) {
    for (int i = 0; i < 40; ++i) pieces[i]->transform().localRotation = 20 + by + 0.2f * i;
  };
  auto made = [&](auto draw) {
    const int before = renderer_->atlas().turnedResamples();
    draw();
    return renderer_->atlas().turnedResamples() - before;
  };
  turn(0);
  const int still = made([&] { Draw(); });
  turn(3);
  const int moving = made([&] { Draw(); });
  EXPECT_GE(still, 4);
  EXPECT_LT(moving, still) << "in motion, nearly equal angles share a picture";
  EXPECT_GE(made([&] { Draw(); }), 1) << "the still frame's pictures are made exactly";
  renderer_->Invalidate();
  EXPECT_EQ(made([&] { Draw(); }), 0);
  const std::vector<uint8_t> shown = Pixels();
  Renderer fresh(sdl_);
  fresh.Draw(engine::Engine::LiveScenes());
  EXPECT_EQ(Pixels(), shown) << "a still board is drawn as if it had never moved";
  for (GameObject* p : pieces) p->GetComponent<engine::SpriteRenderer>()->color = Color::White().WithAlpha(0);
  turn(5);
  EXPECT_EQ(made([&] { Draw(); }), 0) << "pictures faded out make nothing";
}

// Pictures in motion are made untinted and take their tint in the copy, and a hexagon's within a
// sixth of a turn: a fading, spinning shard is one picture, and each frame looks as the picture
// resampled at that tint does (within the blend's rounding).
TEST_F(TurnedSoftwareFrame, AHexagonInMotionIsOnePictureAtEveryTintAndSixthOfATurn) {
  engine::Sprite hex;
  hex.folder = "Test";
  hex.name = "hex";
  hex.size = {2, 2};
  engine::VectorArt art;
  for (const auto& [radius, start, colour] : {std::tuple{0.95f, 0.0f, 0xc0e0ffu}, std::tuple{0.5f, 30.0f, 0x2040a0u}}) {
    engine::VectorPath p;
    for (int i = 0; i < 6; ++i) {
      const float a = (start + 60.0f * i) * engine::mathf::Deg2Rad;
      p.points.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    p.fill = Color::Hex(colour);
    art.paths.push_back(p);
  }
  hex.art = std::make_shared<const engine::VectorArt>(art);
  const engine::Sprite* s = engine::Ctx().resources.AddSprite(hex);
  scene_->mainCamera->orthographicSize = 2.5f;  // 32 pixels a unit
  GameObject* o = SpriteAt(s, {0, 0, 0});
  auto* r = o->GetComponent<engine::SpriteRenderer>();
  Draw();
  Draw();
  const AtlasEntry* e = renderer_->atlas().Get(*s);
  ASSERT_NE(e, nullptr);
  // A little larger than rasterised (so it is resampled even upright), with its half extent on a
  // half pixel: there the grid of pictures in motion meets the exact one, and an upright still
  // picture is the same resample as one in motion a sixth of a turn on.
  const float k = std::round(e->half.x * 32 * 1.04f * 2) / 2 / (e->half.x * 32);
  o->transform().localScale = {k, k, 1};
  const Color tints[] = {Color::Hex(0xffa040), Color::Hex(0x40c0ff, 0.5f)};
  std::vector<std::vector<uint8_t>> still;
  for (const Color& tint : tints) {
    r->color = tint;
    const int before = renderer_->atlas().turnedResamples();
    Draw();
    Draw();
    EXPECT_EQ(renderer_->atlas().turnedResamples(), before + 1) << "still: made with its tint, exactly";
    still.push_back(Pixels());
  }
  ASSERT_NE(still[0], still[1]);
  const int made = renderer_->atlas().turnedResamples();
  for (int frame = 1; frame <= 6; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    o->transform().localRotation = 60.0f * frame;
    r->color = tints[frame % 2];
    Draw();
    EXPECT_EQ(renderer_->atlas().turnedResamples(), made + 1) << "one untinted picture for every frame";
    EXPECT_EQ(renderer_->stats().copies, 1);
    const std::vector<uint8_t> shown = Pixels(), &want = still[static_cast<size_t>(frame % 2)];
    int worst = 0, lit = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
      worst = std::max(worst, std::abs(shown[i] - want[i]));
      lit += want[i] > 20;
    }
    ASSERT_GT(lit, 2000) << "the hexagon is on screen";
    // Measured: 1 (the tint rounds in the copy, not in the picture).
    EXPECT_LE(worst, 2);
  }
  // Half a sixth on, it is another picture.
  o->transform().localRotation = 390;
  Draw();
  EXPECT_EQ(renderer_->atlas().turnedResamples(), made + 2);
  EXPECT_NE(Pixels(), still[0]);
}

// Once the pages are full, each new picture takes the cell of the one drawn from least recently:
// a picture drawn every frame is never made again, and every frame, drawn in part over cells
// given to other pictures, is the one drawn whole.
TEST_F(TurnedSoftwareFrame, ANewPictureTakesTheCellOfTheOneDrawnFromLeastRecently) {
  const engine::Sprite* s = AddMarkedPicture();
  SDL_Surface* wholeSurface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(wholeSurface, nullptr);
  SDL_Renderer* wholeSdl = SDL_CreateSoftwareRenderer(wholeSurface);
  ASSERT_NE(wholeSdl, nullptr);
  {
    Renderer whole(wholeSdl);
    // About 200 pixels across: four cells a page, all of one size, so the pages are full within a
    // few frames.
    std::vector<GameObject*> sweep;
    for (int i = 0; i < 20; ++i) {
      GameObject* o = SpriteAt(s, {-1.5f + 0.15f * i, 1.0f - 0.1f * i, 0}, Color::Hex(0xffffff, 0.5f));
      const float k = 2.0f + 0.05f * i;  // each its own size
      o->transform().localScale = {k, k, 1};
      sweep.push_back(o);
    }
    // Drawn after the sweep, in cells of the same size: its cell is asked for before it is drawn.
    GameObject* steady = SpriteAt(s, {0, 0, 0});
    steady->transform().localRotation = 33;
    steady->transform().localScale = {2.02f, 2.02f, 1};
    const int frames = 40;
    for (int frame = 0; frame < frames; ++frame) {
      SCOPED_TRACE(testing::Message() << "frame " << frame);
      for (GameObject* o : sweep) o->transform().localRotation = 8.6f * frame;  // never twice
      const int before = renderer_->atlas().turnedResamples();
      Draw();
      whole.Invalidate();
      whole.Draw(engine::Engine::LiveScenes());
      if (frame > 0) {
        ASSERT_EQ(renderer_->atlas().turnedResamples(), before + 20) << "only the new pictures are made";
      }
      ASSERT_EQ(renderer_->stats().copies, 21) << "every picture found room";
      ASSERT_LE(renderer_->atlas().turnedPages(), ArtAtlas::MaxTurnedPages);
      ASSERT_EQ(std::memcmp(surface_->pixels, wholeSurface->pixels, static_cast<size_t>(surface_->pitch) * H), 0);
    }
    EXPECT_LT(renderer_->atlas().turnedEntries(), static_cast<size_t>(frames * 20)) << "old pictures were let go";
  }
  SDL_DestroyRenderer(wholeSdl);
  SDL_FreeSurface(wholeSurface);
}

// Angles and sizes change every frame in a board turn or an explosion: the turned pictures stay
// within their pages, the oldest let go, while pictures that keep their angle are reused.
// Three pictures larger than a page in one frame: two take the large textures, and the third,
// which finds no room, is resampled band by band as the frame is composed (it went to SDL's
// triangle blitter, 30 ms a frame for a burst's flash grown past the screen). It shows the very
// pixels the same picture shows as a copy from a texture, partly off screen too, composed over
// one thread or three, whole or in part.
class RoomlessSoftwareFrame : public TurnedSoftwareFrame {
 protected:
  RoomlessSoftwareFrame() { W = H = 1200; }  // 120 pixels a unit
};

TEST_F(RoomlessSoftwareFrame, APictureWithNoRoomIsResampledAsItIsComposed) {
  const engine::Sprite* s = AddMarkedPicture();
  auto big = [&](engine::Vector3 at, Color tint) {
    GameObject* o = SpriteAt(s, at, tint);
    o->transform().localScale = {2.75f, 2.75f, 1};  // 528 x 396 pixels, turned: over 512 across
    o->transform().localRotation = 7;
    return o;
  };
  GameObject* first = big({-2.5f, 2.5f, 0}, Color::White());
  big({2.5f, 2.5f, 0}, Color::Hex(0x80ff80));
  big({-4.0f, -2.5f, 0}, Color::Hex(0xff8040, 0.7f));  // its left part off screen
  GameObject* small = SpriteAt(AddSquare("dot", Color::Hex(0x20c0ff), {0.5f, 0.5f}), {-4.2f, -2.0f, -1});
  Workers one(1), three(3);
  renderer_->UseWorkers(&three);
  Draw();
  ASSERT_EQ(renderer_->stats().inPlace, 1);
  EXPECT_EQ(renderer_->stats().bySdl, 0);
  const std::vector<uint8_t> threaded = Pixels();
  renderer_->UseWorkers(&one);
  renderer_->Invalidate();
  Draw();
  EXPECT_EQ(Pixels(), threaded) << "the same bands on one thread";
  // Drawn again in part: a piece over the roomless picture moves.
  small->transform().localPosition.x += 0.4f;
  renderer_->UseWorkers(&three);
  Draw();
  ASSERT_FALSE(renderer_->wholeFrame());
  EXPECT_GT(renderer_->stats().inPlace, 0);
  const std::vector<uint8_t> partial = Pixels();
  renderer_->Invalidate();
  Draw();
  EXPECT_EQ(Pixels(), partial) << "the part drawn again equals the whole frame";

  small->SetActive(false);
  Draw();
  ASSERT_EQ(renderer_->stats().inPlace, 1);
  // Without the first picture, another renderer finds the third a large texture: the same pixels
  // in its quarter of the screen.
  first->SetActive(false);
  SDL_Surface* otherSurface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(otherSurface, nullptr);
  SDL_Renderer* otherSdl = SDL_CreateSoftwareRenderer(otherSurface);
  ASSERT_NE(otherSdl, nullptr);
  {
    Renderer other(otherSdl);
    other.SetTarget(otherSurface);
    other.Draw(engine::Engine::LiveScenes());
    EXPECT_EQ(other.stats().inPlace, 0);
    EXPECT_EQ(other.stats().copies, 2);
  }
  const auto* a = static_cast<const uint8_t*>(surface_->pixels);
  const auto* b = static_cast<const uint8_t*>(otherSurface->pixels);
  int differ = 0, lit = 0;
  for (int y = H / 2; y < H; ++y)
    for (int x = 0; x < (W / 2) * 4; ++x) {
      differ += a[y * surface_->pitch + x] != b[y * otherSurface->pitch + x];
      lit += a[y * surface_->pitch + x] > 60;
    }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(lit, 100000) << "the picture is there";
  SDL_DestroyRenderer(otherSdl);
  SDL_FreeSurface(otherSurface);
}

TEST_F(TurnedSoftwareFrame, TheTurnedCacheStaysBoundedWhileTheAngleSweeps) {
  const engine::Sprite* s = AddMarkedPicture();
  std::vector<GameObject*> pieces;
  for (int i = 0; i < 30; ++i) pieces.push_back(SpriteAt(s, {-3.0f + (i % 6) * 1.2f, -3.0f + (i / 6) * 1.4f, 0}));
  for (int i = 0; i < 30; ++i) pieces[i]->transform().localRotation = 60.0f * (i % 6);
  Draw();
  Draw();
  const int steady = renderer_->atlas().turnedResamples();
  EXPECT_EQ(steady, 5) << "one picture per angle off upright";
  Draw();
  EXPECT_EQ(renderer_->atlas().turnedResamples(), steady) << "unchanged angles are reused";
  // Pieces that stay as they are between changes now and then: soon one lies on every page.
  std::vector<GameObject*> still;
  for (int i = 0; i < 8; ++i) still.push_back(SpriteAt(s, {-3.0f + i * 0.8f, 3.5f, 0}));
  const int frames = 600;
  for (int frame = 1; frame <= frames; ++frame) {
    const int made = renderer_->atlas().turnedResamples();
    if (frame % 5 == 0) still[(frame / 5) % 8]->transform().localRotation = 7.0f + frame;
    for (int i = 0; i < 30; ++i) {
      pieces[i]->transform().localRotation = 60.0f * (i % 6) + frame * 1.5f;
      const float k = 1 + 0.004f * frame;  // slowly larger: every frame's pictures are new
      pieces[i]->transform().localScale = {k, k, 1};
    }
    Draw();
    // Six angles, one of which may come upright at the picture's own size.
    ASSERT_GE(renderer_->atlas().turnedResamples(), made + 5) << "frame " << frame;
    ASSERT_LE(renderer_->atlas().turnedPages(), ArtAtlas::MaxTurnedPages);
  }
  // What the pages can hold, at the smallest picture (the upright one).
  const AtlasEntry* e = renderer_->atlas().Get(*s);
  const size_t perPage = (ArtAtlas::TurnedPageSize / e->width) * (ArtAtlas::TurnedPageSize / e->height);
  EXPECT_LE(renderer_->atlas().turnedEntries(), perPage * ArtAtlas::MaxTurnedPages);
  EXPECT_LT(renderer_->atlas().turnedEntries(), static_cast<size_t>(frames * 6)) << "old pictures were let go";
  // The last frame is drawn whole: the piece at the centre shows its blue.
  int blue = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) blue += Px(x, y)[2] > 200 && Px(x, y)[0] < 100;
  EXPECT_GT(blue, 30 * 200);
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// The software renderer draws panels, sliders and knobs as fills and copies of a corner picture on
// whole pixels instead of a fan of soft-edged triangles: the same shape and colour, edges within
// the half pixel the rectangle is moved by.
class PanelSoftwareFrame : public TurnedSoftwareFrame {
 protected:
  PanelSoftwareFrame() { W = H = 480; }  // a quarter of the UI's size: a unit is a quarter pixel
};

TEST_F(PanelSoftwareFrame, APanelOfFillsAndCornerCopiesMatchesTheTriangleFan) {
  struct Case {
    Vector2 size, offset;
    float radius;
    Color color;
  };
  // Most boxes fall between pixels. The fan blends its triangles' shared edges twice where the
  // colour is translucent (faint seams): only opaque panels are held to exact insides.
  const std::vector<Case> cases = {
      {{700, 400}, {0, 0}, 60, Color::Hex(0x3366cc)},
      {{613, 287}, {37, -91}, 33, Color::Hex(0xe0a020, 0.7f)},
      {{900, 120}, {10, 200}, 60, Color::Hex(0x20c080)},    // a slider's pill
      {{180, 180}, {-150, -300}, 90, Color::White()},        // a knob: corners only
      {{500, 333}, {-77, 150}, 0, Color::Hex(0xff4060, 0.5f)},  // square corners
      {{1000, 1000}, {0, 0}, 480, Color::Hex(0x8040ff)},    // corners larger than a page allows
  };
  GameObject* o = scene_->CreateObject("panel");
  auto* rect = o->AddComponent<engine::UiRect>();
  auto* img = o->AddComponent<engine::UiImage>();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.x << " x " << c.size.y << ", radius " << c.radius);
    rect->size = c.size;
    rect->offset = c.offset;
    img->cornerRadius = c.radius;
    img->color = c.color;
    renderer_->Invalidate();
    Draw();
    const std::vector<uint8_t> copies = Pixels();

    const engine::UiBox b = engine::UiSystem::Rect(*o);
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    const auto u8 = [](float f) { return static_cast<Uint8>(std::lround(f * 255)); };
    AppendRoundedRectFan(v, idx, b.x, H - (b.y + b.h), b.w, b.h, c.radius * engine::UiSystem::Scale(),
                         {u8(c.color.r), u8(c.color.g), u8(c.color.b), u8(c.color.a)});
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
    SDL_RenderClear(sdl_);
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
    ASSERT_EQ(SDL_RenderGeometry(sdl_, nullptr, v.data(), static_cast<int>(v.size()), idx.data(), static_cast<int>(idx.size())), 0);
    SDL_RenderFlush(sdl_);
    const std::vector<uint8_t> fan = Pixels();

    // What each covers (the sum of its channels), and where (the centroid of that).
    double sum = 0, lit = 0, massCopies = 0, massFan = 0, cxCopies = 0, cyCopies = 0, cxFan = 0, cyFan = 0;
    int worstInside = 0;
    const float r = c.radius * engine::UiSystem::Scale();
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        for (int k = 0; k < 3; ++k) {
          const size_t i = static_cast<size_t>(y * W + x) * 4 + k;
          const int d = std::abs(copies[i] - fan[i]);
          sum += d;
          lit += fan[i] > 0 || copies[i] > 0;
          massCopies += copies[i];
          massFan += fan[i];
          cxCopies += copies[i] * (x + 0.5);
          cyCopies += copies[i] * (y + 0.5);
          cxFan += fan[i] * (x + 0.5);
          cyFan += fan[i] * (y + 0.5);
          // Two pixels in from the edges the two agree but for rounding.
          const float rx = std::min(x + 0.5f - b.x, b.x + b.w - x - 0.5f), ry = std::min(y + 0.5f - (H - b.y - b.h), H - b.y - y - 0.5f);
          const bool inside = rx > 2 && ry > 2 && (rx >= r || ry >= r || std::hypot(r - rx, r - ry) < r - 2);
          if (inside && c.color.a == 1) worstInside = std::max(worstInside, d);
        }
    ASSERT_GT(lit, 300) << "the panel is on screen";
    // Measured: mean 1.1 to 4.2, and 14.7 for the knob (45 pixels across, where the half pixel
    // below counts most); colour within 0.8 %; the fan half a pixel up and left of the copies
    // (SDL fills triangles from pixel corners), and the copies moved by at most half a pixel.
    EXPECT_LT(sum / lit, 16) << "mean";
    EXPECT_NEAR(massCopies / massFan, 1, 0.02) << "as much colour";
    const double dx = cxCopies / massCopies - cxFan / massFan, dy = cyCopies / massCopies - cyFan / massFan;
    EXPECT_LT(std::hypot(dx - 0.5, dy - 0.5), 0.6) << "in the same place: " << dx << ", " << dy;
    EXPECT_LE(worstInside, 2) << "worst inside";
  }
}

}  // namespace
}  // namespace app

#include "app/app.h"
#include "play/game_controller.h"

namespace app {
namespace {

// The game itself on SDL's dummy window, in software: over a busy level with a falling piece and
// explosions, a board turn, a dropped piece and the pause popup coming and going, every frame the
// window shows (drawn where it changed since the last one) equals the same frame drawn whole by a
// renderer of its own, exactly.
TEST(IncrementalFrames, EqualWholeFramesOverARealLevel) {
  engine::ScopedTestContext ctx;
  Options o;
  o.software = true;
  o.width = 270;
  o.height = 480;
  o.level = 8;
  o.debugState = "busy";
  o.seed = 5;
  App game(o);
  ASSERT_TRUE(game.Init());
  ASSERT_NE(game.window(), nullptr);
  ASSERT_TRUE(game.renderer()->software());
  SDL_Surface* shown = SDL_GetWindowSurface(game.window());
  ASSERT_NE(shown, nullptr) << SDL_GetError();
  SDL_Surface* whole = SDL_CreateRGBSurfaceWithFormat(0, shown->w, shown->h, 32, shown->format->format);
  ASSERT_NE(whole, nullptr);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(whole);
  ASSERT_NE(sdl, nullptr) << SDL_GetError();
  {
    Renderer reference(sdl);
    reference.SetTarget(whole);
    GameController* controller = nullptr;
    int partial = 0, mismatched = 0, layerRedraws = 0;
    for (int frame = 0; frame < 150 && mismatched == 0; ++frame) {
      if (!controller)
        for (const auto& root : engine::Ctx().scenes.Current()->roots())
          if (!controller) controller = root->GetComponentInChildren<GameController>();
      if (controller) {
        if (frame == 20) controller->TryRotateBoard(true);
        if (frame == 50) controller->DropDown();
        if (frame == 80) controller->SwitchPause(true);   // the pause popup comes up
        if (frame == 110) controller->SwitchPause(true);  // and goes: the countdown
      }
      const int drawn = game.stats().drawn;
      ASSERT_TRUE(game.Frame());
      // The reference draws the frames the game draws, so that both atlases see the same sizes.
      if (game.stats().drawn == drawn) continue;
      if (!game.renderer()->wholeFrame()) ++partial;
      layerRedraws += game.renderer()->stats().layerRedraws;
      reference.Invalidate();
      reference.Draw(engine::Engine::LiveScenes());
      ASSERT_EQ(SDL_LockSurface(shown), 0);
      for (int y = 0; y < shown->h && mismatched == 0; ++y) {
        const auto* a = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(shown->pixels) + y * shown->pitch);
        const auto* b = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(whole->pixels) + y * whole->pitch);
        for (int x = 0; x < shown->w; ++x)
          if ((a[x] ^ b[x]) & 0xffffff) {
            ADD_FAILURE() << "frame " << frame << " differs at " << x << ", " << y << ": " << std::hex << a[x] << " shown, "
                          << b[x] << " whole";
            ++mismatched;
            break;
          }
      }
      SDL_UnlockSurface(shown);
    }
    ASSERT_NE(controller, nullptr);
    EXPECT_GT(partial, 50) << "most frames should be drawn in part";
    EXPECT_GT(layerRedraws, 0) << "the board turn redraws the board's layer";
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(whole);
  game.Shutdown();
}

}  // namespace
}  // namespace app
