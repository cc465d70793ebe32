// The level-select map: every simple level as an entry on a vertical zig-zag, with its number or
// lock, stars, a picture of its board as far as the player got, fog over unfinished levels, and
// joints between entries; the entry taps that start a level; and a looping decoration animation.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "board/level_description.h"

namespace Assets::Scripts {
class SpriteIdentifier;
}

namespace Assets::Scripts::LevelSelectScene {

// The map's measures in world units, from the camera and the number of levels.
struct MapLayout {
  MapLayout(float orthographicSize, float aspect, int levelCount, float canvasHeight);
  int n;         // levels on the map
  int nEven;     // n rounded down to even
  int l;         // vertical step between two entries
  float k;       // canvas units per world unit
  float W;       // view width
  int H;         // map height
  int FirstV() const { return l * nEven / 2; }
  float EntryX(int i) const { return i % 2 == 0 ? -W / 4 : W / 4; }
  // Where the map stands so that the newest open entries are in view, `opened` levels open.
  float StartY(int opened) const { return static_cast<float>(l * (opened - opened % 2) - H / 2); }
};

// The fog picture of a level: none for a completed one, "fog-max" without a result, then
// thinner with each 30 % of completeness.
std::optional<std::string> FogSpriteName(const Level::LevelDescription& level, const Level::LevelPlayResults* result);
// Whether the level after this one opens: completed, or cleaned to at least 60 %.
bool OpensNext(const Level::LevelDescription& level, const Level::LevelPlayResults* result);
// Stars of a result: one for completing, one more above each threshold.
int StarsOf(const Level::LevelDescription& level, const Level::LevelPlayResults* result);

class LevelsGenerator : public engine::Component {
 public:
  ENGINE_COMPONENT(LevelsGenerator)
  static constexpr float OpenCompleteness = 0.6f;

  engine::GameObject* levelTemplate = nullptr;
  engine::GameObject* levelJointTemplate = nullptr;
  engine::GameObject* levelMapElementTemplate = nullptr;
  const engine::Sprite* levelLockedIcon = nullptr;
  const engine::Sprite* levelLockedShade = nullptr;
  const engine::Sprite* levelItemAchieved = nullptr;
  const engine::Sprite* levelItemNotAchieved = nullptr;
  // The joint's picture seen from behind: canvas pictures do not mirror, so every other joint
  // shows this one instead of turning.
  const engine::Sprite* levelJointMirrored = nullptr;
  engine::Camera* worldCamera = nullptr;
  engine::UiText* starsCount = nullptr;
  // The canvas frame whose size the map follows; the first canvas of the scene when unset.
  engine::GameObject* canvas = nullptr;

  void Start() override;

  // What the last build made, for the scroller and for tests.
  struct Built {
    std::vector<engine::GameObject*> entries;
    int opened = 0;  // levels that open the one after them
    int stars = 0;
    float startY = 0;  // canvas units
  };
  const Built& built() const { return built_; }

 private:
  void Build();
  engine::GameObject* FindCanvas() const;
  SpriteIdentifier* m_spriteIdentifier = nullptr;
  Built built_;
};

// Starts its entry's level on a click of the primary button.
class LaunchLevelHandler : public engine::Component {
 public:
  ENGINE_COMPONENT(LaunchLevelHandler)
  void SetLevelId(int levelToLaunch) { levelId = levelToLaunch; }
  int LevelId() const { return levelId; }
  void OnPointerClick(int button, int clickCount);

 private:
  int levelId = 0;
};

// Plays a looping decoration, starting some seconds into it so that neighbours are out of step.
// "LevelShade" pulses the opacity of the object's image.
class AnimatorDelay : public engine::Component {
 public:
  ENGINE_COMPONENT(AnimatorDelay)
  static constexpr float ClipLength = 2.4f;
  // The shade's pulse moves this many times a second, all entries together (at most 3 % of
  // opacity a step): a map at rest is drawn that often instead of every frame.
  static constexpr int StepsPerSecond = 20;
  float m_waitForInSeconds = 1;
  std::string AnimationName = "LevelShade";

  void Start() override;
  void Update() override;
  const std::string& State() const { return state_; }
  // Seconds into the clip at the pulse's current step.
  float ClipTime() const;

 private:
  std::string state_;
  double startedAt_ = 0;
};

}  // namespace Assets::Scripts::LevelSelectScene
