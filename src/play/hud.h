// The game scene's numbers: the running score, the level progress bar with its stage marks and
// their labels, the per-landing result panel, and the text fades the tutorials use.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/sequence.h"
#include "engine/ui.h"
#include "play/game_progress_info.h"

class GameController;

// The running score on a UI text.
class Level_Score : public engine::Component {
 public:
  ENGINE_COMPONENT(Level_Score)
  GameController* m_controller = nullptr;
  void Start() override;
  void Update() override;

 private:
  engine::UiText* textComponent = nullptr;
};

struct IntermediateDotsInfo {
  int ElementsToClean = 0;
  engine::UiImage* Image = nullptr;
};

// The level progress bar: a slider with one mark per change step (and an "∞" mark past the end
// of an infinite level), filled by the share of elements cleaned.
class Level_Progress_Slider : public engine::Component {
 public:
  ENGINE_COMPONENT(Level_Progress_Slider)
  static constexpr const char* InfinityLabel = "\u221E";
  engine::GameObject* m_levelProgressDot = nullptr;  // UI image template: one mark
  GameController* m_controller = nullptr;
  // Where the level comes from: the active level unless a test sets one.
  const std::vector<IntermediateDotsInfo>& IntermediateDots() const { return dots; }

  void Start() override;
  void Update() override;
  // The steps the bar shows: the level's change steps, plus the display-only step of an
  // infinite level (its last step's count times 1.2, truncated).
  static std::vector<LevelChangeStep> DisplaySteps(const Assets::Scripts::Level::LevelDescription& level);

 private:
  std::vector<IntermediateDotsInfo> dots;
  engine::UiSlider* slider = nullptr;
  int totalRequired_ = 0;
};

// Number labels beside the stage marks, made once on the first frame after the marks exist.
class LevelIntermediateDotsGenerator : public engine::Component {
 public:
  ENGINE_COMPONENT(LevelIntermediateDotsGenerator)
  Level_Progress_Slider* m_slider = nullptr;
  engine::GameObject* m_textTemplate = nullptr;  // UI text template
  float labelOffsetY = -70;                      // canvas units below the mark
  void Update() override;
  const std::vector<engine::UiText*>& DotsTexts() const { return dotsTexts; }

 private:
  std::vector<engine::UiText*> dotsTexts;
};

// The result panel shown for 1.7 s after every landing that cleared a circle: combo, lumps and
// the points as digit pictures.
class ScoreDisplayer : public engine::Component {
 public:
  ENGINE_COMPONENT(ScoreDisplayer)
  static constexpr int LumpPrice = 140;
  GameController* m_gameController = nullptr;
  engine::GameObject* m_actionScoreItemTemplate = nullptr;  // UI image template: one digit
  float digitWidth = 96;                                   // canvas units per digit

  ~ScoreDisplayer() override;
  void Update() override;
  void M_progressInfo_OnUserActionResult(const GameProgressInfo& sender, const UserActionResultEventArgs& e);
  // The panel's own fade: in over 0.2 s, 1.3 s shown, out over 0.2 s, then hidden.
  engine::Sequence FadeInFadeOut();

 private:
  bool firstCall = true;
  std::weak_ptr<GameProgressInfo> subscribed_;
  int token_ = 0;
};

class TextFade {
 public:
  static engine::Sequence FadeInText(float timeSpeed, engine::UiText* text);
  static engine::Sequence FadeOutText(float timeSpeed, engine::UiText* text);
  static engine::Sequence FadeInText(float timeSpeed, engine::WorldText* text);
  static engine::Sequence FadeOutText(float timeSpeed, engine::WorldText* text);
};
