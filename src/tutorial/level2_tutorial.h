// The guided second level: a lump in the first shape's path, then the bomb, then a word of praise.
#pragma once
#include <cstdint>

#include "engine/object.h"
#include "engine/sequence.h"
#include "tutorial/tutorial_hints.h"

class GameController;

namespace Assets::Scripts::Tutorial {

class Level2Tutorial : public TutorialHints {
 public:
  ENGINE_COMPONENT(Level2Tutorial)

  enum class Level2TutorialStatus : int32_t {
    NotInited = 0,
    PendingRightTap = 1,
    PendingLeftTap = 2,
    PendingDropBomb = 3,
    PendingSwipeDown = 4,
    PendingSwipeRight = 5,
    PendingSwipeLeft = 6,
    PendingShapeLanded = 7,
    TutorialEnded = 8,
  };

  static constexpr const char* HintText = "HintText";
  static constexpr int LumpX = 0, LumpY = -4;  // on the line along which new shapes enter
  static constexpr float FirstShapePause = 0.5f;

  Level2TutorialStatus currentStatus = Level2TutorialStatus::NotInited;
  GameController* m_gameController = nullptr;
  engine::GameObject* m_tutorialStartPopup = nullptr;

  void Start() override;
  void StartTutorial();
  void OnShapeLanded();
  void OnDropBomb();

  bool Active() const { return m_active; }

  Level2Tutorial() = default;
  Level2Tutorial(const Level2Tutorial& other);
  ~Level2Tutorial() override;

 protected:
  void RemapReferences(const engine::ObjectMap& map) override;

 private:
  engine::Sequence StartSequence();
  engine::Sequence LandingSequence();
  engine::Sequence BombSequence();
  void Run(engine::Sequence sequence);

  bool m_active = false;
  int m_tokens[2] = {};
  engine::Ref<GameController> m_subscribed;
};

}  // namespace Assets::Scripts::Tutorial
