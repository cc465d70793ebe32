// Builds the level map once when the screen starts.
#include "scenes/levels_generator.h"

#include <cmath>
#include <stdexcept>

#include "engine/context.h"
#include "engine/scene.h"
#include "levels/level_provider.h"
#include "presentation/art_map.h"
#include "presentation/level_icon_constructor.h"
#include "services/scene_navigator.h"
#include "presentation/sprite_identifier.h"

namespace Assets::Scripts::LevelSelectScene {

using Level::LevelDescription;
using Level::LevelPlayResults;
using Level::LevelProvider;

// Lays the levels out as a chain of entries on a canvas and dresses each one from the player's
// saved result. Start finds the sprite identifier and calls Build, which uses MapLayout to turn
// camera units into canvas units. Build walks the levels in order, and a single open flag carries
// the outcome of one level to the next. A click on an open entry makes its level active and then
// loads the game scene. AnimatorDelay works apart from this and pulses an image's alpha in fixed
// time steps.
MapLayout::MapLayout(float orthographicSize, float aspect, int levelCount, float canvasHeight)
    : n(levelCount),
      nEven(levelCount - levelCount % 2),
      l(static_cast<int>(orthographicSize) / 2),
      k(canvasHeight / (2 * orthographicSize)),
      W(2 * orthographicSize * aspect),
      H(3 * l + l * nEven) {}

// An empty return means no fog, which only completion gives. The comparisons are strict, so a
// completeness of 0.45 gives "fog-30" and a value exactly on a threshold takes the thinner fog.
std::optional<std::string> FogSpriteName(const LevelDescription& level, const LevelPlayResults* result) {
  if (result && result->Completed) return std::nullopt;
  if (!result) return "fog-max";
  const float c = level.GetNormalizedLevelCompleteness(*result);
  if (c < 0.3f) return "fog-max";
  if (c < 0.6f) return "fog-30";
  if (c < 0.9f) return "fog-60";
  return "fog-90";
}

// Completion opens the next level whatever the completeness; an unfinished level must reach
// OpenCompleteness, and one without a result never does.
bool OpensNext(const LevelDescription& level, const LevelPlayResults* result) {
  if (!result) return false;
  if (result->Completed) return true;
  return level.GetNormalizedLevelCompleteness(*result) >= LevelsGenerator::OpenCompleteness;
}

// Completion alone earns one star, and each further star needs more points than its threshold, not
// the same number. With thresholds 100 and 200, a completed level with 200 points has 2 stars.
int StarsOf(const LevelDescription& level, const LevelPlayResults* result) {
  if (!result || !result->Completed) return 0;
  return 1 + (result->PointsCollected > level.GoldStarsInfo.TwoStarsPoints ? 1 : 0) +
         (result->PointsCollected > level.GoldStarsInfo.ThreeStarsPoints ? 1 : 0);
}

namespace {

// The returned pointer aims into the given vector, so it holds only while that vector lives
// unchanged. Null means the level has no result.
const LevelPlayResults* ResultOf(const std::vector<LevelPlayResults>& results, int levelId) {
  for (const auto& r : results)
    if (r.LevelId == levelId) return &r;
  return nullptr;
}

engine::GameObject* Child(engine::GameObject* parent, const std::string& name) {
  if (engine::GameObject* c = parent->Find(name)) return c;
  auto* c = parent->CreateChild(name);
  c->AddComponent<engine::UiRect>()->stretch = true;
  return c;
}

// A missing child or image is skipped silently, so templates may leave out parts.
void SetImage(engine::GameObject* entry, const char* path, const engine::Sprite* sprite) {
  if (engine::GameObject* o = entry->Find(path))
    if (auto* image = o->GetComponent<engine::UiImage>()) image->sprite = sprite;
}

}  // namespace

void LevelsGenerator::Start() {
  // Must come before Build, which gives up when the identifier is null.
  m_spriteIdentifier = gameObject()->GetComponent<SpriteIdentifier>();
  Build();
}

// An assigned canvas wins; otherwise the first root with a UiRect is taken, and its "Frame" child
// is preferred to the root itself.
engine::GameObject* LevelsGenerator::FindCanvas() const {
  if (canvas) return canvas;
  engine::Scene* scene = engine::Ctx().scenes.Current();
  if (!scene) return nullptr;
  for (const auto& root : scene->roots()) {
    if (!root->GetComponent<engine::UiRect>()) continue;
    // The kit's canvases hold a fixed-size frame inside a full-screen root.
    if (engine::GameObject* frame = root->Find("Frame")) return frame;
    return root.get();
  }
  return nullptr;
}

void LevelsGenerator::Build() {
  // Clears the counters and entry list first, so an early return leaves no old totals behind.
  built_ = {};
  engine::GameObject* frame = FindCanvas();
  auto* rect = gameObject()->GetComponent<engine::UiRect>();
  if (!frame || !rect || !worldCamera || !levelTemplate || !m_spriteIdentifier) {
    engine::Ctx().log.Error("Level map: the screen lacks its canvas, camera, templates or sprite identifier");
    return;
  }
  const engine::Vector2 canvasSize = frame->GetComponent<engine::UiRect>()->size;
  const float cw = canvasSize.x, ch = canvasSize.y;

  LevelProvider::LoadLevels();
  // Kept in a local for the whole loop because ResultOf hands out pointers into it.
  const std::vector<LevelPlayResults> results = LevelProvider::CompletedLevelsResults();
  const auto levels = LevelProvider::SimpleLevels();
  // The map lives in the portrait frame, so the frame's proportions stand for the camera's
  // aspect: a landscape desktop window shows the same map as a phone.
  const float o = worldCamera->orthographicSize;
  // With orthographic size 5, aspect 0.5, 7 levels and canvas height 1000: l = 2 (integer
  // division), k = 100 canvas units per world unit, W = 5, nEven = 6 and H = 6 + 12 = 18.
  const MapLayout m(o, cw / ch, static_cast<int>(levels.size()), ch);
  rect->size = {m.k * m.W, m.k * static_cast<float>(m.H)};

  // Joints are drawn behind the entries.
  engine::GameObject* joints = Child(gameObject(), "Joints");
  engine::GameObject* entries = Child(gameObject(), "Entries");
  const int pictureWidth = static_cast<int>(ch / 4.2f);

  // The first level has no predecessor, so it starts open.
  bool open = true;
  int v = m.FirstV();
  for (size_t idx = 0; idx < levels.size(); ++idx, v -= m.l) {
    const int i = static_cast<int>(idx);
    const LevelDescription& level = *levels[idx];
    engine::GameObject* entry = engine::Instantiate(*levelTemplate, {}, 0, entries);
    entry->name = "Level " + std::to_string(level.LevelId);
    if (auto* r = entry->GetComponent<engine::UiRect>()) {
      r->offset = {m.k * m.EntryX(i), m.k * static_cast<float>(v)};
      r->size = {cw * 0.5f, ch * 3 / 8};
    }
    built_.entries.push_back(entry);
    // The template's stars sit on the left of the badge: on a right-hand entry they go to its right,
    // the side away from the path.
    if (m.EntryX(i) > 0)
      if (engine::GameObject* header = entry->Find("Header"))
        for (const auto& child : header->children())
          if (child->name.rfind("Achieved", 0) == 0)
            if (auto* r = child->GetComponent<engine::UiRect>()) r->offset.x = -r->offset.x;
    const LevelPlayResults* result = ResultOf(results, level.LevelId);

    if (open) {
      // The label is the position in the list, not LevelId: the first entry shows "T", the next
      // "1".
      if (engine::GameObject* number = entry->Find("Header/LevelNumber"))
        if (auto* text = number->GetComponent<engine::UiText>()) text->text = i == 0 ? "T" : std::to_string(i);
      // Only open entries get the handler, so a locked one has no launch on click from here.
      entry->AddComponent<LaunchLevelHandler>()->SetLevelId(level.LevelId);
    } else {
      SetImage(entry, "Header/LevelNumberBackground", levelLockedIcon);
      SetImage(entry, "Header/LevelNumberShade", levelLockedShade);
      SetImage(entry, "Header/LevelNumberShade2", levelLockedShade);
      if (engine::GameObject* number = entry->Find("Header/LevelNumber")) number->SetActive(false);
    }

    const bool completed = result && result->Completed;
    built_.stars += StarsOf(level, result);
    if (engine::GameObject* header = entry->Find("Header"))
      for (const auto& child : header->children()) {
        // rfind with position 0 tests for a name that starts with "Achieved".
        if (child->name.rfind("Achieved", 0) != 0) continue;
        if (!open) {
          child->SetActive(false);
          continue;
        }
        auto* image = child->GetComponent<engine::UiImage>();
        if (!image) continue;
        bool earned = false;
        if (completed) {
          // Skips the 8 letters of "Achieved", so "Achieved2" gives "2". Any suffix other than 2
          // or 3 is earned by completion alone. These tests must agree with StarsOf, or the icons
          // and the total would differ.
          const std::string number = child->name.substr(8);
          if (number == "2")
            earned = result->PointsCollected > level.GoldStarsInfo.TwoStarsPoints;
          else if (number == "3")
            earned = result->PointsCollected > level.GoldStarsInfo.ThreeStarsPoints;
          else
            earned = true;
        }
        image->sprite = earned ? levelItemAchieved : levelItemNotAchieved;
      }

    if (engine::GameObject* body = entry->Find("Body"); body && levelMapElementTemplate)
      LevelIconConstructor::Construct(level, *m_spriteIdentifier, *levelMapElementTemplate, body, *worldCamera,
                                      pictureWidth, result != nullptr, *frame, result ? result->HexesCleaned : 0);

    if (engine::GameObject* fog = entry->Find("Fog"))
      if (auto* image = fog->GetComponent<engine::UiImage>()) {
        const auto name = FogSpriteName(level, result);
        image->sprite = name ? engine::Ctx().resources.LoadSprite(art::map::FogPrefix + *name) : nullptr;
        // Without a sprite the image is made transparent, both when no fog is due and when loading
        // gave none.
        if (!image->sprite) image->color = image->color.WithAlpha(0);
      }

    if (i >= 1 && levelJointTemplate) {
      engine::GameObject* joint = engine::Instantiate(*levelJointTemplate, {}, 0, joints);
      joint->name = "Joint " + std::to_string(i);
      if (auto* r = joint->GetComponent<engine::UiRect>()) {
        // v + m.l is the previous entry's height, so the joint is placed from there. The extra
        // lift uses integer division: size 20 adds 2, size 5 adds 0.
        r->offset = {0, m.k * static_cast<float>(v + m.l + static_cast<int>(o) / 8)};
        r->size = {m.k * m.W, m.k * static_cast<float>(m.l)};
      }
      // Turned half round about the vertical axis: the trail runs the other way.
      if (i % 2 == 1 && levelJointMirrored)
        if (auto* image = joint->GetComponent<engine::UiImage>()) image->sprite = levelJointMirrored;
    }

    // Must stay last in the loop: until here the flag describes this entry, afterwards the next
    // one. The count therefore covers levels that open a successor, not open entries.
    open = OpensNext(level, result);
    if (open) ++built_.opened;
  }

  // Needs the final opened count, so it follows the loop.
  built_.startY = m.k * m.StartY(built_.opened);
  rect->offset = {0, built_.startY};
  gameObject()->transform().localRotation = 0;
  if (starsCount) starsCount->text = std::to_string(built_.stars) + "/" + std::to_string(3 * m.n);
}

void LaunchLevelHandler::OnPointerClick(int button, int clickCount) {
  if (button != 0 || clickCount <= 0) return;
  try {
    LevelProvider::SetActiveLevel(levelId);
  } catch (const std::exception& e) {
    engine::Ctx().log.Error("Level map: cannot start level " + std::to_string(levelId) + ": " + e.what());
    // On failure the map stays on screen instead of loading the game without the chosen level.
    return;
  }
  engine::Ctx().scenes.LoadScene(SceneNavigator::GameScene);
}

void AnimatorDelay::Start() {
  state_ = "Base Layer." + AnimationName;
  startedAt_ = engine::Ctx().Time();
}

float AnimatorDelay::ClipTime() const {
  // Rounds the time down to a step, with the tolerance catching values just short of a boundary.
  // At 10 steps per second, 3.27 becomes 3.2; with a start of 1.0, a wait of 0.5 and a clip of 2
  // seconds, the result is 0.7.
  const double step = std::floor(engine::Ctx().Time() * StepsPerSecond + engine::FrameClock::Tolerance) / StepsPerSecond;
  const double t = step - startedAt_ + m_waitForInSeconds;
  return static_cast<float>(std::fmod(t, static_cast<double>(ClipLength)));
}

void AnimatorDelay::Update() {
  if (AnimationName != "LevelShade") return;
  auto* image = gameObject()->GetComponent<engine::UiImage>();
  if (!image) return;
  const float phase = ClipTime() / ClipLength;
  // Alpha follows a cosine: 1.0 at phase 0, 0.55 at phase 0.5, and back to 1.0, so the loop has no
  // jump.
  image->color.a = 0.55f + 0.45f * (0.5f + 0.5f * std::cos(2 * engine::mathf::Pi * phase));
  const double now = engine::Ctx().Time();
  // Asks for a wake at the next step boundary, when ClipTime next changes: at 10 steps per second,
  // 3.27 gives 3.3.
  engine::Ctx().clock.WakeBy((std::floor(now * StepsPerSecond + engine::FrameClock::Tolerance) + 1) / StepsPerSecond);
}

}  // namespace Assets::Scripts::LevelSelectScene
