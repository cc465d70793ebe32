// Scenes for looking at the renderer and the art: "demo" (board parts, pieces, a turning shape,
// world text, a UI panel), "gallery" (every picture) and "big_board" (a busy zone-8 board).
// Pieces take their pictures and angles from the game's own rules.
#include "dev_scenes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "board/cell_transform.h"
#include "engine/camera.h"
#include "engine/context.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "presentation/art_catalog.h"
#include "presentation/picture_names.h"
#include "presentation/sprite_identifier.h"

namespace app {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

class Spinner : public engine::Component {
 public:
  ENGINE_COMPONENT(Spinner)
  float degreesPerSecond = 30;
  // Scaled by the frame time, so the speed does not depend on the frame rate. The demo's pause
  // button stops the turning through the component's enabled flag.
  void Update() override { transform().Rotate(degreesPerSecond * engine::Ctx().clock.DeltaTime()); }
};

// Breathes the alpha of a sprite, like a glow.
class Pulse : public engine::Component {
 public:
  ENGINE_COMPONENT(Pulse)
  void Update() override {
    // The alpha swings between 0.1 and 1.0 about every 2.1 seconds. It follows the context's time
    // rather than a counter of its own, so several pulsing objects stay in step.
    if (auto* r = gameObject()->GetComponent<engine::SpriteRenderer>())
      r->color.a = 0.55f + 0.45f * static_cast<float>(std::sin(engine::Ctx().Time() * 3.0));
  }
};

// Fills a slider back and forth and shows the value.
class SliderSweep : public engine::Component {
 public:
  ENGINE_COMPONENT(SliderSweep)
  engine::UiText* label = nullptr;
  void Update() override {
    auto* s = gameObject()->GetComponent<engine::UiSlider>();
    if (!s) return;
    // Runs from 0 to 1 and back in about 7.9 seconds.
    s->value = 0.5f + 0.5f * static_cast<float>(std::sin(engine::Ctx().Time() * 0.8));
    // Rounded rather than cut off, so a value of 0.996 reads 100 and not 99. The label is
    // optional.
    if (label) label->text = std::to_string(static_cast<int>(std::lround(s->value * 100))) + " %";
  }
};

// A missing picture is logged and returned as null, and most callers pass it on unchecked, so the
// rest of the scene is still built and the log names the gap.
const engine::Sprite* Pic(const std::string& path) {
  const engine::Sprite* s = engine::Ctx().resources.LoadSprite(path);
  if (!s) engine::Ctx().log.Error("Demo picture missing: " + path);
  return s;
}

// The position is local to the parent. The scenes here leave the sorting order at 0 and layer by
// z. The camera stands at -10, so smaller is nearer: background 10, zone 2, board cells 1, pieces
// 0, ghost -0.5, flash -1, core -5.
GameObject* SpriteObject(GameObject* parent, const std::string& name, const engine::Sprite* sprite, Vector3 pos,
                         float rotation = 0, int order = 0) {
  GameObject* o = parent->CreateChild(name);
  o->transform().localPosition = pos;
  o->transform().localRotation = rotation;
  auto* r = o->AddComponent<engine::SpriteRenderer>();
  r->sprite = sprite;
  r->sortingOrder = order;
  return o;
}

// The size is half the height of the view in world units. The camera is also entered as the
// scene's main camera.
engine::Camera* MakeCamera(engine::Scene& scene, float size, Color background) {
  GameObject* cam = scene.CreateObject("Main Camera");
  cam->transform().localPosition = {0, 0, -10};
  auto* c = cam->AddComponent<engine::Camera>();
  c->orthographicSize = size;
  c->background = background;
  scene.mainCamera = c;
  return c;
}

using Assets::Scripts::SpriteIdentifier;

// The game's connection picture of `folder` for six neighbour flags, and its angle.
std::pair<const engine::Sprite*, int> ConnectionPicture(const std::string& folder, const std::array<bool, 6>& nb) {
  // The flags must be in the order of CellTransform::GetNeighbours, since the angle that comes
  // back depends on which sides are joined.
  const auto info = SpriteIdentifier::FindSpriteForCoreExtension(nb, engine::Ctx().resources.LoadAll(folder));
  return {info.Sprite, info.RotationAngle};
}

// A shape piece as the game draws it on `cell`.
GameObject* ShapePiece(GameObject* parent, const std::string& name, CellTransform cell, bool lump) {
  // The cell decides both the picture and the angle, so a piece has to be made for the cell it
  // will stand on. Lump pictures are left unrotated.
  const Vector3 p = cell.ToWorldCoordinates({0, 0, 0});
  return SpriteObject(parent, name,
                      Pic(std::string(PictureNames::ShapeElements) + "/" + SpriteIdentifier::ShapePictureName(cell, lump)),
                      {p.x, p.y, 0}, lump ? 0.0f : static_cast<float>(SpriteIdentifier::ShapeRotationAngle(cell)));
}

void BuildDemo(engine::Scene& scene, const std::string& skin) {
  const art::SkinPalette& pal = art::Palette(skin);
  const engine::Screen& screen = engine::Ctx().screen;
  // The height is held to at least 1, so a screen without a size does not divide by zero.
  const float aspect = static_cast<float>(screen.width) / std::max(1, screen.height);
  // Fit a zone-4 board with a margin across the width.
  const float ortho = std::max(7.0f, (2 * 4 + 3.5f) / aspect / 2);
  // The board needs 2 * 4 + 3.5 = 11.5 units across. On a 1080 by 1920 screen the aspect is 0.5625
  // and the half height becomes about 10.2; on a wide screen the result would be smaller and the
  // minimum of 7 applies.
  MakeCamera(scene, ortho, pal.backgroundBottom);

  GameObject* world = scene.CreateObject("World");
  if (const engine::Sprite* bg = Pic("BoardParts/" + skin + "_Background")) {
    GameObject* b = SpriteObject(world, "Background", bg, {0, 0, 10});
    const float h = 2 * ortho, w = h * aspect;
    // One factor serves both axes, so the picture is not distorted. In a tall view the larger of
    // the two ratios wins: a view of 11.25 by 20 over a 10 by 10 picture gives 2, not 1.125.
    const float s = w >= h ? w / bg->size.x : h / bg->size.y;
    b->transform().localScale = {std::max(s, w / bg->size.x), std::max(s, w / bg->size.x), 1};
  }

  GameObject* board = world->CreateChild("Board");
  board->transform().localPosition = {0, -0.6f, 0};
  constexpr int Zone = 4;
  SpriteObject(board, "Zone", Pic("BoardParts/GameZone_" + skin + "_" + std::to_string(Zone)), {0, 0, 2});
  for (int x = -8; x <= 8; ++x)
    for (int y = -8; y <= 8; ++y) {
      const CellTransform c(x, y);
      const int r = c.GetCircleRadius();
      // The loops cover a square of coordinates, and this cut turns it into a hexagon. Rings 0 to
      // 4 get the inner picture, rings 5 to 7 the outer one.
      if (r > 7) continue;
      const Vector3 p = c.ToWorldCoordinates({0, 0, 0});
      SpriteObject(board, "Board cell " + c.ToString(), Pic("BoardParts/" + skin + (r <= Zone ? "_Inner" : "_Out")),
                   {p.x, p.y, 1});
    }
  SpriteObject(board, "Core Cell", Pic("Cores/Hexa1_v1"), {0, 0, -5});

  // Core extensions: most of ring 1, joined.
  const std::vector<CellTransform> ext = {{1, 0}, {1, -1}, {0, -1}, {-1, 0}, {2, -1}};
  auto isExt = [&](CellTransform c) { return std::find(ext.begin(), ext.end(), c) != ext.end(); };
  for (const CellTransform& c : ext) {
    std::array<bool, 6> nb{};
    const auto n = c.GetNeighbours();
    // Just the cells in the list count as joined, so an extension shows no connection towards the
    // core.
    for (int i = 0; i < 6; ++i) nb[i] = isExt(n[i]);
    const std::string folder = c.GetCircleRadius() == 2 ? "MapElementsRadius1" : "MapElements";
    auto [sprite, angle] = ConnectionPicture(folder, nb);
    const Vector3 p = c.ToWorldCoordinates({0, 0, 0});
    SpriteObject(board, "Extension " + c.ToString(), sprite, {p.x, p.y, 0}, static_cast<float>(angle));
  }
  // Shape pieces: ring 2 nearly full, part of ring 3, a lump on ring 4.
  auto place = [&](CellTransform c, bool lump = false) { ShapePiece(board, "Element " + c.ToString(), c, lump); };
  // Ring 2 has 12 cells. One is an extension and two are left open, so nine pieces are placed; the
  // flash further down sits on the open cell (-2,2).
  for (const CellTransform& c : CellTransform(0, 0).GetNeighboursAroundCurCellOnRadius(2))
    if (!isExt(c) && !(c == CellTransform(-2, 2)) && !(c == CellTransform(-1, 2))) place(c);
  for (const CellTransform& c : CellTransform(0, 0).GetNeighboursAroundCurCellOnRadius(3))
    if (c.Y >= 1) place(c);
  place({1, 3}, true);
  place({-3, 4});
  place({4, -1});
  place({0, 4});

  // A falling shape that turns, its ghost, and a flash.
  GameObject* shape = board->CreateChild("Falling shape");
  // The children are placed around this object's own origin, so turning the parent swings the
  // whole shape about its first cell.
  shape->transform().localPosition = CellTransform(0, -6).ToWorldCoordinates({0, 0, 0});
  shape->AddComponent<Spinner>()->degreesPerSecond = 40;
  for (const CellTransform& c : {CellTransform(0, 0), CellTransform(1, 0), CellTransform(-1, 1)}) {
    const Vector3 p = c.ToWorldCoordinates({0, 0, 0});
    SpriteObject(shape, "Element", Pic("ShapeElements/simple3"), {p.x, p.y, -1});
  }
  // The same three cells as the falling shape, moved by (-2,4): its (1,0) becomes (-1,4) and its
  // (-1,1) becomes (-3,5).
  for (const CellTransform& c : {CellTransform(-2, 4), CellTransform(-1, 4), CellTransform(-3, 5)}) {
    const Vector3 p = c.ToWorldCoordinates({0, 0, 0});
    SpriteObject(board, "Ghost", Pic("Effects/ghost"), {p.x, p.y, -0.5f});
  }
  {
    const Vector3 p = CellTransform(-2, 2).ToWorldCoordinates({0, 0, 0});
    SpriteObject(board, "Flash", Pic("Effects/flash"), {p.x, p.y, -1})->AddComponent<Pulse>();
  }

  GameObject* title = world->CreateChild("Title");
  // Measured from the top edge of the view, so the title keeps its distance from it when the
  // screen's aspect changes the camera size.
  title->transform().localPosition = {0, ortho - 3.2f, -2};
  auto* wt = title->AddComponent<engine::WorldText>();
  wt->text = "corefall";
  wt->size = 0.7f;
  wt->color = pal.zoneRim;

  // The canvas: a top panel with the score and a button, a slider at the bottom.
  GameObject* canvas = scene.CreateObject("Canvas");
  // The root fills the screen, so the anchors of the panels below refer to the screen's edges.
  canvas->AddComponent<engine::UiRect>()->stretch = true;
  GameObject* panel = canvas->CreateChild("Top panel");
  {
    auto* r = panel->AddComponent<engine::UiRect>();
    // Anchor and pivot are both at the top centre, so the offset is the gap itself: the panel's
    // upper edge lies 30 units below the top of the screen.
    r->anchor = {0.5f, 1};
    r->pivot = {0.5f, 1};
    r->offset = {0, -30};
    r->size = {1000, 170};
    auto* img = panel->AddComponent<engine::UiImage>();
    img->color = Color::Hex(0x000000, 0.45f);
    img->cornerRadius = 40;
  }
  GameObject* score = panel->CreateChild("Score");
  {
    auto* r = score->AddComponent<engine::UiRect>();
    r->anchor = {0, 0.5f};
    r->pivot = {0, 0.5f};
    r->offset = {50, 0};
    r->size = {560, 120};
    auto* t = score->AddComponent<engine::UiText>();
    t->text = "Score 12 480";
    t->fontSize = 64;
    t->bold = true;
    t->align = engine::TextAlign::Left;
  }
  GameObject* button = panel->CreateChild("Pause button");
  {
    auto* r = button->AddComponent<engine::UiRect>();
    // Hung from the panel's right edge: it covers 660 to 960 of the 1000 units, while the score
    // box ends at 610.
    r->anchor = {1, 0.5f};
    r->pivot = {1, 0.5f};
    r->offset = {-40, 0};
    r->size = {300, 110};
    auto* img = button->AddComponent<engine::UiImage>();
    img->color = pal.innerEdge;
    img->cornerRadius = 55;
    auto* b = button->AddComponent<engine::UiButton>();
    GameObject* label = button->CreateChild("Label");
    auto* lr = label->AddComponent<engine::UiRect>();
    lr->stretch = true;
    auto* lt = label->AddComponent<engine::UiText>();
    lt->text = "Pause";
    lt->fontSize = 54;
    lt->bold = true;
    lt->color = Color::Hex(0x0a0f1a);
    // The click comes long after this function has returned, and the shape may be gone by then.
    // The reference is tested in the handler, and a click without a shape does nothing. The label
    // can be a plain pointer because it belongs to the button itself.
    engine::Ref<GameObject> shapeRef(shape);
    engine::UiText* labelText = lt;
    b->onClick = [shapeRef, labelText] {
      if (auto* s = shapeRef ? shapeRef->GetComponent<Spinner>() : nullptr) {
        // Switching the component off keeps the angle reached, so the shape resumes from where it
        // stopped. The caption names what the next click will do.
        s->enabled = !s->enabled;
        labelText->text = s->enabled ? "Pause" : "Resume";
      }
    };
  }
  GameObject* bottom = canvas->CreateChild("Progress");
  {
    auto* r = bottom->AddComponent<engine::UiRect>();
    r->anchor = {0.5f, 0};
    r->pivot = {0.5f, 0};
    r->offset = {0, 90};
    r->size = {800, 36};
    auto* s = bottom->AddComponent<engine::UiSlider>();
    s->background = Color::Hex(0xffffff, 0.15f);
    s->fill = pal.zoneRim;
    auto* group = bottom->AddComponent<engine::CanvasGroup>();
    group->alpha = 0.9f;
    // A child of the canvas and not of the slider, so the slider's group alpha does not apply to
    // it.
    GameObject* label = canvas->CreateChild("Progress label");
    auto* lr = label->AddComponent<engine::UiRect>();
    lr->anchor = {0.5f, 0};
    lr->pivot = {0.5f, 0};
    lr->offset = {0, 150};
    lr->size = {800, 70};
    auto* lt = label->AddComponent<engine::UiText>();
    lt->fontSize = 44;
    lt->color = Color::Hex(0xffffff, 0.8f);
    // Must sit on the slider's own object, because it looks for the slider there. The label has no
    // text until the first update fills it.
    bottom->AddComponent<SliderSweep>()->label = lt;
  }
  // A core picture on the canvas, to show UI images with pictures.
  GameObject* icon = panel->CreateChild("Core icon");
  {
    auto* r = icon->AddComponent<engine::UiRect>();
    r->anchor = {0.5f, 0.5f};
    r->offset = {90, 0};
    r->size = {130, 130};
    icon->AddComponent<engine::UiImage>()->sprite = Pic("Cores/Hexa7_v1");
  }
}

// A full zone-8 board laid out as the game does (every cell the camera can show, pieces on every
// ring): the heaviest frame the renderer meets, for measuring.
void BuildBigBoard(engine::Scene& scene, const std::string& skin) {
  constexpr int Zone = 8;
  const engine::Screen& screen = engine::Ctx().screen;
  const float aspect = static_cast<float>(screen.width) / std::max(1, screen.height);
  // The zone needs 2 * 8 + 1.5 = 17.5 units across, which gives a half height of about 15.6 at an
  // aspect of 0.5625; 8 is the least.
  const float ortho = std::max(8.0f, (2 * Zone + 1.5f) / aspect / 2);
  MakeCamera(scene, ortho, art::Palette(skin).backgroundBottom);
  GameObject* board = scene.CreateObject("Board");
  SpriteObject(board, "Zone", Pic("BoardParts/GameZone_" + skin + "_" + std::to_string(Zone)), {0, 0, 2});
  // Half the view plus two units, so that cells cut by the screen's edge are still made.
  const float hx = ortho * aspect + 2, hy = ortho + 2;
  for (int x = -12; x <= 12; ++x)
    for (int y = std::max(-20, -x - 20); y <= std::min(20, 20 - x); ++y) {
      const CellTransform c(x, y);
      // The loop bounds keep |y| and |x + y| within 20; at x = 12, y runs from -20 to 8. Of these
      // cells, the ones outside the view are dropped next.
      const Vector3 p = c.ToWorldCoordinates({0, 0, 0});
      if (std::fabs(p.x) > hx || std::fabs(p.y) > hy) continue;
      // Pieces fill the zone except where 7x + 3y divides by 5: (1,1) gives 10 and stays empty,
      // (1,0) gives 7 and is filled. The pattern is fixed, so measurements from different runs
      // compare the same picture.
      const int r = c.GetCircleRadius();
      SpriteObject(board, "Board cell", Pic("BoardParts/" + skin + (r <= Zone ? "_Inner" : "_Out")), {p.x, p.y, 1});
      if (r == 0) {
        SpriteObject(board, "Core Cell", Pic("Cores/Hexa7_v2"), {p.x, p.y, -5});
      } else if (r <= Zone && (x * 7 + y * 3) % 5 != 0) {
        // A product of 3, as at (1,3), makes a lump. The remainder of a negative number is not
        // positive in C++, so cells whose coordinates differ in sign get plain pieces.
        ShapePiece(board, "Element", c, (x * y) % 7 == 3);
      }
    }
  GameObject* shape = board->CreateChild("Falling shape");
  // Ring 12 lies outside the zone of 8, so the turning shape starts clear of the pieces.
  shape->transform().localPosition = CellTransform(0, -12).ToWorldCoordinates({0, 0, 0});
  shape->AddComponent<Spinner>()->degreesPerSecond = 60;
  for (const CellTransform& c : {CellTransform(0, 0), CellTransform(1, 0), CellTransform(0, 1), CellTransform(1, -1)}) {
    const Vector3 p = c.ToWorldCoordinates({0, 0, 0});
    SpriteObject(shape, "Element", Pic("ShapeElements/simple4"), {p.x, p.y, -1});
  }
  GameObject* canvas = scene.CreateObject("Canvas");
  canvas->AddComponent<engine::UiRect>()->stretch = true;
  GameObject* score = canvas->CreateChild("Score");
  auto* r = score->AddComponent<engine::UiRect>();
  r->anchor = {0.5f, 1};
  r->pivot = {0.5f, 1};
  r->offset = {0, -40};
  r->size = {900, 120};
  auto* t = score->AddComponent<engine::UiText>();
  t->text = "Zone 8";
  t->fontSize = 72;
  t->bold = true;
}

// Every picture in a grid, folder by folder, each scaled into one cell of the grid.
void BuildGallery(engine::Scene& scene) {
  const engine::Screen& screen = engine::Ctx().screen;
  const float aspect = static_cast<float>(screen.width) / std::max(1, screen.height);
  const auto& all = engine::Ctx().resources.AllSprites();
  constexpr int Columns = 12;
  const float cell = 1.35f;
  // Rounds up so that a partly filled last row counts: 24 pictures give 2 rows, 25 give 3.
  const int rows = (static_cast<int>(all.size()) + Columns - 1) / Columns;
  // Takes whichever needs more room, the rows or the 12 columns. At an aspect of 0.5625 the
  // columns ask for 8.4 / 0.5625, about 14.9, so up to 21 rows fit before the height takes over.
  const float ortho = std::max(rows * cell / 2 + 0.5f, (Columns * cell / 2 + 0.3f) / aspect);
  MakeCamera(scene, ortho, Color::Hex(0x30343c));
  GameObject* root = scene.CreateObject("Gallery");
  for (size_t i = 0; i < all.size(); ++i) {
    const engine::Sprite* s = all[i].get();
    const int col = static_cast<int>(i) % Columns, row = static_cast<int>(i) / Columns;
    // Centres the grid on the origin with row 0 at the top. Columns run from -7.425 to 7.425, and
    // with three rows the first is at 1.35.
    const float x = (col - (Columns - 1) / 2.0f) * cell, y = ((rows - 1) / 2.0f - row) * cell;
    GameObject* o = SpriteObject(root, s->Path(), s, {x, y, 0});
    // Brings the longer side down to 1.15, which leaves a gap of 0.2 in a grid cell of 1.35. A
    // picture 2.3 wide is halved; smaller ones keep their size, so their relative sizes still
    // show.
    const float k = std::min(1.0f, 1.15f / std::max(s->size.x, s->size.y));
    o->transform().localScale = {k, k, 1};
  }
}

}  // namespace

void RegisterDevScenes(int variant) {
  engine::Context& ctx = engine::Ctx();
  const auto& skins = art::SkinNames();
  // Negative variants count as 0 and large ones wrap round: with four skins, variant 5 picks the
  // second. The list must not be empty, since its size is the divisor.
  const std::string skin = skins[static_cast<size_t>(std::max(0, variant)) % skins.size()];
  // The builder is stored for later, so it holds its own copy of the skin name; a reference would
  // dangle once this function returns.
  ctx.scenes.Register("demo", [skin](engine::Scene& s) { BuildDemo(s, skin); });
  ctx.scenes.Register("gallery", [](engine::Scene& s) { BuildGallery(s); });
  ctx.scenes.Register("big_board", [skin](engine::Scene& s) { BuildBigBoard(s, skin); });
}

}  // namespace app
