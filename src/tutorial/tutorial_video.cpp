// The clip registry, the frame drawing and the player; the six tutorial pages.
#include "tutorial/tutorial_video.h"

#include <algorithm>
#include <cmath>

#include "board/cell_transform.h"
#include "engine/context.h"
#include "engine/math.h"

namespace Assets::Scripts::Tutorial {

// ---- registry ----

std::map<std::string, VideoClip>& VideoClips::Registry() {
  // The clips live in the engine context's state rather than in a static, so a context with fresh
  // state starts with an empty registry and fills its own.
  struct State {
    std::map<std::string, VideoClip> clips;
  };
  return engine::Ctx().State<State>().clips;
}

void VideoClips::Add(VideoClip clip) {
  // The path inside the clip goes away with the move, so the key is copied out first. Adding a
  // path a second time replaces the clip in its existing map node, and a pointer that Load gave
  // out earlier then shows the new clip.
  std::string path = clip.path;
  Registry()[path] = std::move(clip);
}

const VideoClip* VideoClips::Load(const std::string& path) {
  // The pages must be in the registry before the lookup. A clip added under a page's path before
  // the pages are registered is overwritten here.
  RegisterTutorialPages();
  auto& clips = Registry();
  auto it = clips.find(path);
  if (it == clips.end()) {
    engine::Ctx().log.Error("Video clip not found: " + path);
    return nullptr;
  }
  // std::map leaves its nodes in place when other entries are added, so this pointer survives
  // later Add calls.
  return &it->second;
}

// ---- drawing ----

void VideoFrame::Begin() { m_used = 0; }

// Draw calls take children from index 0 upwards, so those from m_used on are left from a fuller
// frame. With 12 children and 9 elements drawn, children 9 to 11 are hidden and wait for reuse.
void VideoFrame::End() {
  const auto& children = m_screen->children();
  for (size_t i = static_cast<size_t>(m_used); i < children.size(); ++i) children[i]->SetActive(false);
}

// Hands out the screen's children in call order and creates one when they run out. Existing
// children are used without a check for their components, so the screen area must hold nothing but
// elements made here.
engine::GameObject* VideoFrame::Next() {
  const auto& children = m_screen->children();
  engine::GameObject* o = nullptr;
  if (static_cast<size_t>(m_used) < children.size()) {
    o = children[static_cast<size_t>(m_used)].get();
  } else {
    o = m_screen->CreateChild("Frame element");
    // Each element gets both an image and a text, because the same child may be a box in one frame
    // and a caption in the next.
    o->AddComponent<engine::UiRect>();
    o->AddComponent<engine::UiImage>()->raycastTarget = false;
    o->AddComponent<engine::UiText>();
  }
  ++m_used;
  o->SetActive(true);
  auto* image = o->GetComponent<engine::UiImage>();
  // A reused element still carries its last content. Both parts are switched off and emptied, so
  // the caller enables just the part it needs and a plain box does not show an old picture.
  image->enabled = false;
  image->sprite = nullptr;
  auto* text = o->GetComponent<engine::UiText>();
  text->enabled = false;
  text->text.clear();
  return o;
}

// Weights the world positions of cells (1,0) and (0,1) by x and y, turns the result about the
// core, then scales and shifts it to the canvas. Cell (0,0) therefore lands on boardCentre at any
// board angle.
engine::Vector2 VideoFrame::CellPoint(float x, float y) const {
  // Cell coordinates may be fractional in motion: interpolate the cell grid's own mapping.
  const engine::Vector3 ex = CellTransform::ToWorldCoordinates(1, 0, {});
  const engine::Vector3 ey = CellTransform::ToWorldCoordinates(0, 1, {});
  const engine::Vector2 w{ex.x * x + ey.x * y, ex.y * x + ey.y * y};
  const engine::Vector2 r = engine::mathf::Rotate(w, -boardAngle);
  return {boardCentre.x + r.x * unit, boardCentre.y + r.y * unit};
}

void VideoFrame::Image(engine::Vector2 at, engine::Vector2 size, const std::string& sprite, engine::Color tint) {
  engine::GameObject* o = Next();
  auto* rect = o->GetComponent<engine::UiRect>();
  rect->anchor = {0.5f, 0.5f};
  rect->pivot = {0.5f, 0.5f};
  rect->offset = at;
  rect->size = size;
  auto* image = o->GetComponent<engine::UiImage>();
  image->enabled = true;
  image->sprite = engine::Ctx().resources.LoadSprite(sprite);
  image->color = tint;
  image->cornerRadius = std::min(size.x, size.y) * 0.2f;  // the look of a missing picture
}

void VideoFrame::Cell(float x, float y, const std::string& sprite, engine::Color tint, float scale) {
  // A cell is one world unit high, and a hexagon with flat top and bottom is 2/√3 = 1.1547 times
  // as wide as high. At unit 70 and scale 1 the picture is about 80.8 by 70.
  const float h = unit * scale;
  Image(CellPoint(x, y), {h * 1.1547005f, h}, sprite, tint);
}

void VideoFrame::Box(engine::Vector2 at, engine::Vector2 size, engine::Color color, float radius) {
  engine::GameObject* o = Next();
  auto* rect = o->GetComponent<engine::UiRect>();
  rect->anchor = rect->pivot = {0.5f, 0.5f};
  rect->offset = at;
  rect->size = size;
  auto* image = o->GetComponent<engine::UiImage>();
  image->enabled = true;
  image->color = color;
  image->cornerRadius = radius;
}

void VideoFrame::Disc(engine::Vector2 at, float diameter, engine::Color color) {
  // A corner radius of half the side rounds the square into a circle: diameter 96 gives radius 48.
  Box(at, {diameter, diameter}, color, diameter / 2);
}

void VideoFrame::Text(engine::Vector2 at, engine::Vector2 size, const std::string& text, float fontSize,
                      engine::Color color, bool bold) {
  engine::GameObject* o = Next();
  auto* rect = o->GetComponent<engine::UiRect>();
  rect->anchor = rect->pivot = {0.5f, 0.5f};
  rect->offset = at;
  rect->size = size;
  auto* t = o->GetComponent<engine::UiText>();
  t->enabled = true;
  t->text = text;
  t->fontSize = fontSize;
  t->color = color;
  t->bold = bold;
  t->align = engine::TextAlign::Center;
}

void VideoFrame::Finger(engine::Vector2 at, bool pressing) {
  // On a press the outer disc shrinks from 110 to 96 while the inner one grows from 60 to 70 and
  // turns more opaque, which reads as a fingertip pushed flat.
  const engine::Color c = engine::Color::Hex(0xffffff, pressing ? 0.85f : 0.45f);
  Disc(at, pressing ? 96 : 110, engine::Color::Hex(0xffffff, 0.25f));
  Disc(at, pressing ? 70 : 60, c);
}

// ---- player ----

void VideoPlayer::RemapReferences(const engine::ObjectMap& map) {
  // A screen that is in the map is swapped for its counterpart; one outside the map stays as it
  // is, so the player goes on drawing into the same area.
  if (screen)
    if (auto it = map.find(screen); it != map.end()) screen = it->second;
}

void VideoPlayer::Start() {
  // If Play was already called, the clip is running or its time is past 0, and starting again here
  // would throw that progress away.
  if (playOnAwake && clip && !m_playing && m_time == 0) Play();
}

// Always restarts from the beginning and draws at once, without waiting for the next Update. With
// no clip set, the drawing just hides what the area showed before.
void VideoPlayer::Play() {
  m_time = 0;
  m_playing = clip != nullptr;
  Render();
}

// Raises no event and does not redraw, so the last picture stays on screen until the next Render.
void VideoPlayer::Stop() {
  m_playing = false;
  m_time = 0;
}

void VideoPlayer::Render() {
  engine::GameObject* area = screen ? screen : gameObject();
  if (!area) return;
  // The frame object can be rebuilt for each drawing because the element pool is the area's child
  // list, not a member of the frame.
  VideoFrame frame(area);
  frame.Begin();
  if (clip && clip->draw) clip->draw(frame, static_cast<float>(std::min<double>(m_time, clip->duration)));
  frame.End();
}

void VideoPlayer::Update() {
  if (!m_playing || !clip) return;
  m_time += engine::Ctx().clock.DeltaTime();
  // Summed frame times can end a hair below the duration, and the tolerance keeps that from
  // costing an extra frame. The time is then set to the exact duration, so the last picture is the
  // same at any frame rate.
  const bool ended = m_time + engine::FrameClock::Tolerance >= clip->duration;
  if (ended) m_time = clip->duration;
  Render();
  if (ended) {
    // Cleared before the event goes out, so a handler may call Play to loop or to start another
    // clip without having it switched off again here.
    m_playing = false;
    loopPointReached.Invoke(this);
  }
}

// ---- the tutorial pages ----

namespace {

using engine::Color;
using engine::Vector2;

constexpr const char* ShapeSprite = "ShapeElements/simple0";
constexpr const char* ExtensionSprite = "MapElements/000000";
constexpr const char* CoreSprite = "Cores/Hexa1_v1";
constexpr const char* FlashSprite = "Effects/flash";
constexpr Color CaptionColor = Color::Hex(0xeaf4f4);
constexpr Color AccentColor = Color::Hex(0x2ec4b6);
constexpr Color ButtonColor = Color::Hex(0x1c3552);

// 0 before a, 1 after b, smooth in between.
float Ramp(float t, float a, float b) {
  // These two returns also cover a == b, so the division below cannot be by zero. In between the
  // curve starts and ends gently: a quarter of the way gives 0.156, half way gives 0.5.
  if (t <= a) return 0;
  if (t >= b) return 1;
  const float x = (t - a) / (b - a);
  return x * x * (3 - 2 * x);
}
Vector2 Lerp(Vector2 a, Vector2 b, float k) { return {a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k}; }
// The end is excluded, so two spans that share a boundary do not both match at it.
bool Within(float t, float a, float b) { return t >= a && t < b; }

void Caption(VideoFrame& f, const std::string& text) {
  f.Text({0, 380}, {880, 140}, text, 46, CaptionColor, true);
}

// The core and its first ring, as on the first level.
void SmallBoard(VideoFrame& f) {
  // Drawn through Cell, so a boardAngle set beforehand turns the core and the ring together.
  f.Cell(0, 0, CoreSprite);
  for (const CellTransform& c : CellTransform::Zero().GetNeighboursAroundCurCellOnRadius(1))
    f.Cell(static_cast<float>(c.X), static_cast<float>(c.Y), ExtensionSprite);
}

// A piece of cells relative to its origin cell.
void Piece(VideoFrame& f, float x, float y, const std::vector<CellTransform>& cells) {
  for (const CellTransform& c : cells) f.Cell(x + static_cast<float>(c.X), y + static_cast<float>(c.Y), ShapeSprite);
}

// Arc placed at (0,-2) covers exactly the three gap cells in RingPage; change the two together.
const std::vector<CellTransform> Arc{{0, 0}, {1, 0}, {-1, 1}};
const std::vector<CellTransform> Corner{{0, -1}, {0, 0}, {1, 0}};

// Page 1: taps on the right half move the piece right, taps on the left move it back.
void MovePage(VideoFrame& f, float t) {
  SmallBoard(f);
  const float taps[] = {0.6f, 1.3f, 2.3f, 3.0f};
  // The position is worked out anew from t in each frame, with no state kept. The row change
  // depends on the column before the step: from (0,-5) two right taps give (1,-6) and (2,-6), and
  // two left taps lead back through (1,-5) to (0,-5).
  const bool right[] = {true, true, false, false};
  // The piece follows the grid as the game does: columns alternate between two row offsets.
  int x = 0, y = -5;
  for (int i = 0; i < 4; ++i) {
    if (t < taps[i]) break;
    const bool even = std::abs(x) % 2 == 0;
    if (right[i]) {
      y += even ? -1 : 0;
      x += 1;
    } else {
      y += even ? 1 : 0;
      x -= 1;
    }
  }
  Piece(f, static_cast<float>(x), static_cast<float>(y), Arc);
  // The finger hovers 0.25 s before a tap and leaves 0.3 s after it. For the tap at 0.6 it appears
  // at 0.35, presses until 0.8 and is gone at 0.9.
  for (int i = 0; i < 4; ++i)
    if (Within(t, taps[i] - 0.25f, taps[i] + 0.3f))
      f.Finger({right[i] ? 320.0f : -320.0f, 0}, t >= taps[i] && t < taps[i] + 0.2f);
  f.Text({320, -90}, {200, 60}, "tap", 40, AccentColor);
  f.Text({-320, -90}, {200, 60}, "tap", 40, AccentColor);
  Caption(f, "Tap left or right of the board\nto move the shape");
}

// Page 2: a sideways swipe turns the whole board by one step.
void TurnPage(VideoFrame& f, float t) {
  const float turn1 = Ramp(t, 0.9f, 1.3f), turn2 = Ramp(t, 2.3f, 2.7f);
  // Must be set before the board cells are drawn. A core with a full ring looks the same after a
  // 60 degree turn, so the four cells on one side below are what makes the turn visible.
  f.boardAngle = 60 * (turn1 + turn2);
  SmallBoard(f);
  for (const CellTransform c : {CellTransform(0, 2), CellTransform(1, 1), CellTransform(-1, 2), CellTransform(2, 0)})
    f.Cell(static_cast<float>(c.X), static_cast<float>(c.Y), ShapeSprite);
  // Back to 0 before the piece is drawn, or the waiting piece would turn with the board.
  f.boardAngle = 0;
  Piece(f, 0, -5, Corner);
  for (const float start : {0.6f, 2.0f}) {
    if (!Within(t, start, start + 0.8f)) continue;
    // The finger moves from 0.7 to 1.2 s while the board turns from 0.9 to 1.3, so the board seems
    // to follow the finger. The second swipe keeps the same offsets.
    const float k = Ramp(t, start + 0.1f, start + 0.6f);
    f.Finger(Lerp({-260, -380}, {260, -380}, k), true);
  }
  f.Text({0, -440}, {400, 60}, "swipe \u2192", 40, AccentColor);
  Caption(f, "Swipe sideways\nto turn the board");
}

// Page 3: a swipe down drops the piece at once.
void DropPage(VideoFrame& f, float t) {
  SmallBoard(f);
  const float fall = Ramp(t, 1.0f, 1.4f);
  // At 1.2 s the fall is half done and y is -4.5. The ghost below marks the landing cell until the
  // fall begins at 1.0.
  const float y = -7 + fall * 5;  // lands on the first ring, at (0,-2)
  Piece(f, 0, y, {{0, 0}});
  if (t < 1.0f) f.Cell(0, -2, "Effects/ghost");
  if (Within(t, 0.4f, 1.1f)) f.Finger(Lerp({280, 250}, {280, 0}, Ramp(t, 0.5f, 0.95f)), true);
  f.Text({280, -70}, {200, 60}, "swipe \u2193", 40, AccentColor);
  Caption(f, "Swipe down\nto drop the shape");
}

// Page 4: the Turn button rotates the piece by 60 degrees.
void RotatePage(VideoFrame& f, float t) {
  SmallBoard(f);
  const float taps[] = {0.8f, 1.8f, 2.8f};
  int turns = 0;
  for (float tap : taps)
    if (t >= tap) ++turns;
  std::vector<CellTransform> cells;
  // Rotates the original cells by the full angle so far instead of turning the last result: at 2.0
  // s two taps have passed and the piece stands at 120 degrees.
  for (const CellTransform& c : Corner) cells.push_back(c.GetRotated(60 * turns));
  Piece(f, 0, -5, cells);
  // The button lights up from 0.1 s before a tap to 0.15 s after it, the same span in which the
  // finger is drawn pressing.
  bool pressing = false;
  for (float tap : taps) pressing = pressing || Within(t, tap - 0.1f, tap + 0.15f);
  f.Box({0, -380}, {230, 130}, pressing ? AccentColor : ButtonColor, 40);
  f.Text({0, -380}, {230, 130}, "Turn", 54, CaptionColor, true);
  for (float tap : taps)
    if (Within(t, tap - 0.35f, tap + 0.35f)) f.Finger({40, -400}, Within(t, tap - 0.1f, tap + 0.15f));
  Caption(f, "Tap Turn\nto rotate the shape");
}

// Page 5: the shape closes the ring, the ring flashes and clears, points rise.
void RingPage(VideoFrame& f, float t) {
  SmallBoard(f);
  // The flash fades in until 1.5 s and holds; at 1.9 s ring, piece and flash give way to the
  // points in a single frame.
  const float flash = Ramp(t, 1.3f, 1.5f), gone = t >= 1.9f ? 1.0f : 0.0f;
  const CellTransform gap[] = {{0, -2}, {-1, -1}, {1, -2}};
  if (gone < 1) {
    const Color tint = Color::White();
    for (const CellTransform& c : CellTransform::Zero().GetNeighboursAroundCurCellOnRadius(2))
      if (std::find(std::begin(gap), std::end(gap), c) == std::end(gap))
        f.Cell(static_cast<float>(c.X), static_cast<float>(c.Y), ShapeSprite, tint);
    const float y = -8 + Ramp(t, 0.4f, 0.9f) * 6;  // into the gap, origin at (0,-2)
    Piece(f, 0, y, Arc);
    if (flash > 0)
      for (const CellTransform& c : CellTransform::Zero().GetNeighboursAroundCurCellOnRadius(2))
        f.Cell(static_cast<float>(c.X), static_cast<float>(c.Y), FlashSprite, Color::White().WithAlpha(flash), 1.3f);
  } else {
    const float rise = Ramp(t, 1.9f, 3.2f);
    // The text starts 160 above the board's centre at -150, so at 10, and climbs to 130.
    f.Text({0, -150 + 160 + rise * 120}, {400, 90}, "+1600", 70, Color::Hex(0xf4a259), true);
  }
  Caption(f, "Fill a whole ring around the core:\nit clears for points");
}

// Page 6: the bomb button swaps the shape for a bomb that blasts the cells around it.
void BombPage(VideoFrame& f, float t) {
  SmallBoard(f);
  // The highest pile cell in column 0 is (0,-3), which is why the bomb stops at (0,-4). Moving the
  // pile means moving the bomb's end point and the blast too.
  const CellTransform pile[] = {{0, -2}, {1, -3}, {-1, -2}, {0, -3}, {1, -2}, {-1, -1}, {2, -3}};
  const bool blasted = t >= 2.0f;
  for (const CellTransform& c : pile)
    if (!blasted) f.Cell(static_cast<float>(c.X), static_cast<float>(c.Y), ShapeSprite);
  const bool pressing = Within(t, 0.6f, 0.8f);
  f.Box({300, -380}, {170, 170}, pressing ? AccentColor : ButtonColor, 40);
  f.Text({300, -380}, {170, 100}, "bomb", 40, CaptionColor, true);
  if (Within(t, 0.3f, 1.0f)) f.Finger({320, -400}, pressing);
  // The shape gives way to the bomb at 0.8 s, when the button press ends. The bomb waits at (0,-8)
  // until 1.0, falls until 1.7 and glows until the blast at 2.0.
  if (t < 0.8f) {
    Piece(f, 0, -7, Corner);
  } else if (!blasted) {
    const float y = -8 + Ramp(t, 1.0f, 1.7f) * 4;  // comes to rest on the pile at (0,-4)
    f.Cell(0, y, "ShapeElements/hex_with_lump_0", Color::Hex(0xc0392b));
    if (t >= 1.7f) f.Cell(0, -4, FlashSprite, Color::White().WithAlpha(Ramp(t, 1.7f, 2.0f)), 2.4f);
  } else if (t < 2.6f) {
    // Takes over at full strength where the glow ended, but larger and centred on the pile, then
    // fades out.
    f.Cell(0, -3, FlashSprite, Color::White().WithAlpha(1 - Ramp(t, 2.0f, 2.6f)), 3.0f);
  }
  Caption(f, "Tap the bomb to blast\nthe cells where it lands");
}

}  // namespace

void RegisterTutorialPages() {
  static constexpr const char* Folder = "Tutorial";
  struct Registered {
    bool done = false;
  };
  // The flag sits in the context beside the registry. A static flag would leave the registry of a
  // second context without pages.
  bool& done = engine::Ctx().State<Registered>().done;
  if (done) return;
  done = true;
  const std::pair<const char*, void (*)(VideoFrame&, float)> pages[] = {
      {"page-01", MovePage}, {"page-02", TurnPage}, {"page-03", DropPage},
      {"page-04", RotatePage}, {"page-05", RingPage}, {"page-06", BombPage},
  };
  // Matched to the pages by index. Each duration must outlast the last motion in its page: the
  // points in RingPage rise until 3.2 s and the clip runs 3.4.
  const float durations[] = {3.8f, 3.4f, 2.4f, 3.5f, 3.4f, 3.0f};
  for (size_t i = 0; i < std::size(pages); ++i)
    VideoClips::Add({std::string(Folder) + "\\" + pages[i].first, durations[i], pages[i].second});
}

}  // namespace Assets::Scripts::Tutorial
