// The guided second level, step by step.
#include "tutorial/level2_tutorial.h"

#include "board/cell_transform.h"
#include "engine/context.h"
#include "board/level_description.h"
#include "levels/level_provider.h"
#include "play/game_controller.h"
#include "play/lump_generator.h"
#include "services/analytics_manager.h"

namespace Assets::Scripts::Tutorial {

namespace {
using Status = Level2Tutorial::Level2TutorialStatus;
using Flags = GameStateSettings;

// Walks the player through the level as a state machine: currentStatus names the awaited step,
// while the controller's StateSettings limits what can happen meanwhile. Start subscribes to the
// landing and bomb events and launches the opening coroutine; each later event launches a sequence
// that checks currentStatus first, so an event outside its step changes nothing. The path runs
// from the lump hint to a landing, the bomb hint, the bomb's own landing, the praise and then free
// play.
void Report(AnalyticsManager::EventTypes type, const char* step) {
  AnalyticsManager::ReportEvent(type, {{AnalyticsManager::ParameterType::TutorialType, step}});
}
}  // namespace

// The active flag, tokens and subscription are left at their defaults, so destroying a copy cannot
// unsubscribe the original's handlers.
Level2Tutorial::Level2Tutorial(const Level2Tutorial& other)
    : TutorialHints(other),
      currentStatus(other.currentStatus),
      m_gameController(other.m_gameController),
      m_tutorialStartPopup(other.m_tutorialStartPopup) {}

// The handlers capture this, so they must go before the object does. Without a completed Start
// there is no subscription and the zero tokens stay unused.
Level2Tutorial::~Level2Tutorial() {
  if (GameController* c = m_subscribed.get()) {
    c->OnShapeLanded.Unsubscribe(m_tokens[0]);
    c->OnDropBomb.Unsubscribe(m_tokens[1]);
  }
}

void Level2Tutorial::RemapReferences(const engine::ObjectMap& map) {
  TutorialHints::RemapReferences(map);
  if (m_tutorialStartPopup)
    if (auto it = map.find(m_tutorialStartPopup); it != map.end()) m_tutorialStartPopup = it->second;
}

void Level2Tutorial::Run(engine::Sequence sequence) { engine::StartSequence(gameObject(), std::move(sequence)); }

void Level2Tutorial::Start() {
  if (Level::LevelProvider::ActiveLevel().LevelId != Level::LevelDescription::Tutorial2LevelId || !m_gameController)
    return;
  m_active = true;
  currentStatus = Status::NotInited;
  GameController* c = m_gameController;
  m_tokens[0] = c->OnShapeLanded.Subscribe([this] { OnShapeLanded(); });
  m_tokens[1] = c->OnDropBomb.Subscribe([this] { OnDropBomb(); });
  m_subscribed = c;
  c->StateSettings = Flags::ShowGhost;
  c->CustomDownTimeInterval = FirstShapePause;
  currentStatus = Status::PendingRightTap;
  StartTutorial();
}

void Level2Tutorial::StartTutorial() {
  if (m_tutorialStartPopup) m_tutorialStartPopup->SetActive(false);
  Run(StartSequence());
}

engine::Sequence Level2Tutorial::StartSequence() {
  if (m_gameController->m_lumpGenerator)
    m_gameController->m_lumpGenerator->CreateLump(CellTransform(LumpX, LumpY));
  else
    engine::Ctx().log.Error("No lump generator: the lump of the guided level is not placed");
  m_gameController->StateSettings = Flags::ShowGhost;
  co_await Await(FadeInAndEnable("LumpDetails", HintText));
  // Controls open only after the hint has faded in; the status follows at once, so the coming
  // landing is recognised.
  m_gameController->StateSettings = Flags::ShapeFalling | Flags::AbleToDropShape;
  currentStatus = Status::PendingShapeLanded;
  Report(AnalyticsManager::EventTypes::TutorialStart, "LumpDetails");
}

void Level2Tutorial::OnShapeLanded() { Run(LandingSequence()); }

engine::Sequence Level2Tutorial::LandingSequence() {
  if (currentStatus == Status::PendingShapeLanded) {
    // Holds the next shape at the top while the hints change, since the status still accepts
    // landings until the bomb step begins.
    m_gameController->StateSettings = Flags::None;
    co_await FadeOutAndDisable("LumpDetails", HintText);
    co_await engine::WaitSeconds(1);
    m_gameController->CustomDownTimeInterval.reset();
    co_await Await(FadeInAndEnable("BombHint", HintText));
    m_gameController->StateSettings = Flags::DropBomb;
    currentStatus = Status::PendingDropBomb;
    Report(AnalyticsManager::EventTypes::TutorialComplete, "LumpDetails");
    Report(AnalyticsManager::EventTypes::TutorialStart, "DropBomb");
  } else if (currentStatus == Status::PendingDropBomb) {
    // Set before the first wait, so a further landing during the praise matches neither branch.
    currentStatus = Status::TutorialEnded;
    m_gameController->StateSettings = Flags::None;
    Report(AnalyticsManager::EventTypes::TutorialComplete, "DropBomb");
    co_await FadeOutAndDisable("BombHint", HintText);
    co_await Await(FadeInAndEnable("WellDone", HintText));
    co_await engine::WaitSeconds(2);
    co_await FadeOutAndDisable("WellDone", HintText);
    m_gameController->StateSettings = Flags::All;
  }
}

void Level2Tutorial::OnDropBomb() { Run(BombSequence()); }

engine::Sequence Level2Tutorial::BombSequence() {
  // Lets the bomb fall but blocks a second one. The status stays PendingDropBomb because
  // LandingSequence needs it when the bomb lands.
  if (currentStatus == Status::PendingDropBomb) m_gameController->StateSettings = Flags::ShapeFalling;
  co_return;
}

}  // namespace Assets::Scripts::Tutorial
