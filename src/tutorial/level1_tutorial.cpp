// The guided first level, step by step.
#include "tutorial/level1_tutorial.h"

#include <algorithm>

#include "board/board.h"
#include "board/cell_transform.h"
#include "board/element.h"
#include "engine/context.h"
#include "board/level_description.h"
#include "levels/level_provider.h"
#include "play/game_controller.h"
#include "services/analytics_manager.h"

namespace Assets::Scripts::Tutorial {

namespace {
using Status = Level1Tutorial::Level1TutorialStatus;
using Flags = GameStateSettings;

// Drives the guided level as a state machine fed by the controller's events. Start subscribes the
// handlers, and StartTutorial opens the first step. A handler acts only in its own status, counts
// actions up to the expected number, then sets the next flags within the event and queues a
// hand-over for the slow part: fades, waits and reports. The last two status changes are made by
// hand-overs instead, so they wait for the hints to finish.
void Report(AnalyticsManager::EventTypes type, const char* step) {
  AnalyticsManager::ReportEvent(type, {{AnalyticsManager::ParameterType::TutorialType, step}});
}
void Started(const char* step) { Report(AnalyticsManager::EventTypes::TutorialStart, step); }
void Completed(const char* step) { Report(AnalyticsManager::EventTypes::TutorialComplete, step); }
}  // namespace

// The subscription, its tokens, the active flag and the queue stay at their defaults in a copy.
// With copied tokens, the copy's destructor would end the subscriptions of the original.
Level1Tutorial::Level1Tutorial(const Level1Tutorial& other)
    : TutorialHints(other),
      currentStatus(other.currentStatus),
      m_gameController(other.m_gameController),
      m_tutorialStartPopup(other.m_tutorialStartPopup),
      actionCounter(other.actionCounter),
      expectedActionCount(other.expectedActionCount) {}

// The subscribed handlers capture this, so they must not outlive the object.
Level1Tutorial::~Level1Tutorial() { Unsubscribe(); }

void Level1Tutorial::RemapReferences(const engine::ObjectMap& map) {
  TutorialHints::RemapReferences(map);
  if (m_tutorialStartPopup)
    if (auto it = map.find(m_tutorialStartPopup); it != map.end()) m_tutorialStartPopup = it->second;
}

void Level1Tutorial::Unsubscribe() {
  // The controller may already be gone when the scene closes; its events went with it.
  GameController* c = m_subscribed.get();
  if (!c) return;
  // The token indexes must match the order used in Start. Clearing m_subscribed at the end makes a
  // second call do nothing.
  c->OnShapeMoveRight.Unsubscribe(m_tokens[0]);
  c->OnShapeMoveLeft.Unsubscribe(m_tokens[1]);
  c->OnShapeDrop.Unsubscribe(m_tokens[2]);
  c->OnMapRotateLeft.Unsubscribe(m_tokens[3]);
  c->OnMapRotateRight.Unsubscribe(m_tokens[4]);
  c->OnShapeLanded.Unsubscribe(m_tokens[5]);
  m_subscribed = {};
}

void Level1Tutorial::Start() {
  if (Level::LevelProvider::ActiveLevel().LevelId != Level::LevelDescription::TutorialLevelId || !m_gameController)
    return;
  m_active = true;
  currentStatus = Status::NotInited;
  GameController* c = m_gameController;
  m_tokens[0] = c->OnShapeMoveRight.Subscribe([this] { OnShapeMoveRight(); });
  m_tokens[1] = c->OnShapeMoveLeft.Subscribe([this] { OnShapeMoveLeft(); });
  m_tokens[2] = c->OnShapeDrop.Subscribe([this] { OnShapeDrop(); });
  m_tokens[3] = c->OnMapRotateLeft.Subscribe([this] { OnMapRotateLeft(); });
  m_tokens[4] = c->OnMapRotateRight.Subscribe([this] { OnMapRotateRight(); });
  m_tokens[5] = c->OnShapeLanded.Subscribe([this] { OnShapeLanded(); });
  m_subscribed = c;
  // StartTutorial replaces this status with PendingFirstSwipeDown once the popup's button is
  // pressed.
  currentStatus = Status::PendingRightTap;
  if (m_tutorialStartPopup) m_tutorialStartPopup->SetActive(true);
}

void Level1Tutorial::HandOver(engine::Sequence sequence) {
  m_handOvers.push_back(std::move(sequence));
  // A running runner picks the new entry up in its loop; a second one would let fades overlap.
  if (!m_handOverRunner.Running()) m_handOverRunner = engine::StartSequence(gameObject(), RunHandOvers());
}

engine::Sequence Level1Tutorial::RunHandOvers() {
  // One step's hand-over at a time, in the order the steps ended: no pace of play lets a later
  // step's fades run over an earlier one's, and the reports go out in order.
  while (!m_handOvers.empty()) {
    engine::Sequence next = std::move(m_handOvers.front());
    // The entry leaves the queue before it runs, so during a hand-over the queue holds later steps
    // only. ShowHint relies on this when it tests for an empty queue.
    m_handOvers.pop_front();
    co_await next;
  }
}

// Only the fade-in is skipped; the calling hand-over goes on and still sends its reports.
engine::Sequence Level1Tutorial::ShowHint(const char* name) {
  if (!m_handOvers.empty()) co_return;
  co_await Await(FadeInAndEnable(name, HintText));
}

void Level1Tutorial::StartTutorial() {
  // The player's tap that starts the guide: it decides when the first shape may fall.
  GameController::ActionScope scope(m_gameController, JournalAction::TutorialStart);
  if (m_tutorialStartPopup) m_tutorialStartPopup->SetActive(false);
  actionCounter = 0;
  expectedActionCount = DefaultExpectedActionCount;
  // ShapeFalling is left out, so the shape hangs in place until the player drops it; OnShapeDrop
  // then adds that flag.
  m_gameController->StateSettings = Flags::ShowGhost | Flags::AbleToDropShape;
  currentStatus = Status::PendingFirstSwipeDown;
  HandOver(StartHandOver());
}

engine::Sequence Level1Tutorial::StartHandOver() {
  co_await ShowHint("InitialShapeDropdown");
  Started("InitialShapeDropDown");
}

// Handles the two drops of the guide, the first shape's and the one that closes the ring. A drop
// in another status, such as while BoardLeftHandOver still runs, is ignored.
void Level1Tutorial::OnShapeDrop() {
  if (currentStatus == Status::PendingSwipeDown) {
    // Plain assignment, unlike the |= below: it takes away the ghost and the player's actions
    // while the shape falls.
    m_gameController->StateSettings = Flags::ShapeFalling;
    currentStatus = Status::PendingShapeLanded;
    actionCounter = 0;
    expectedActionCount = 2;
    // BoardLeftHandOver only faded these circles out and left the object enabled, so it is
    // switched off here.
    DisableObject("BuildCircles");
    HandOver(DropHandOver());
  } else if (currentStatus == Status::PendingFirstSwipeDown) {
    m_gameController->StateSettings |= Flags::ShapeFalling;
  }
}

engine::Sequence Level1Tutorial::DropHandOver() {
  co_await FadeOutAndDisable("DropShape", HintText);
  Completed("DropShape");
}

void Level1Tutorial::OnShapeLanded() {
  if (currentStatus == Status::PendingFirstSwipeDown) {
    actionCounter = 0;
    expectedActionCount = 3;
    // Without ShapeFalling the next shape hangs still while the player practises moving it.
    m_gameController->StateSettings = Flags::ShowGhost | Flags::AbleToMoveShapeRight;
    currentStatus = Status::PendingRightTap;
    HandOver(FirstLandingHandOver());
  } else if (currentStatus == Status::PendingShapeLanded) {
    // Holds the board still through the closing hints; LastLandingHandOver gives all the flags
    // back at its end.
    m_gameController->StateSettings = Flags::None;
    HandOver(LastLandingHandOver());
  }
}

engine::Sequence Level1Tutorial::FirstLandingHandOver() {
  Completed("InitialShapeDropDown");
  co_await FadeOutAndDisable("InitialShapeDropdown", HintText);
  co_await ShowHint("MoveShapeRight");
}

// The completed ring stays highlighted for four seconds before this method collapses it. The flags
// are restored only after the last hint is gone, so free play cannot start under it.
engine::Sequence Level1Tutorial::LastLandingHandOver() {
  co_await Await(FadeInAndEnable("HighlightCirlces", HintText));
  co_await engine::WaitSeconds(4);
  m_gameController->CollapseAndCompress(false);
  co_await FadeOutAndDisable("HighlightCirlces", HintText);
  co_await engine::WaitSeconds(1);
  co_await Await(FadeInAndEnable("GoodLuck", HintText));
  co_await engine::WaitSeconds(3);
  co_await FadeOutAndDisable("GoodLuck", HintText);
  m_gameController->StateSettings = Flags::All;
  currentStatus = Status::TutorialEnded;
}

void Level1Tutorial::OnShapeMoveRight() {
  if (currentStatus != Status::PendingRightTap) return;
  // With an expected count of 3, the first two moves return here with the counter at 1 and 2, and
  // the third ends the step.
  if (++actionCounter < expectedActionCount) return;
  engine::Ctx().log.Info("Right complete!!!");
  m_gameController->StateSettings = Flags::ShowGhost | Flags::AbleToMoveShapeLeft;
  currentStatus = Status::PendingLeftTap;
  actionCounter = 0;
  expectedActionCount = 3;
  HandOver(RightMoveHandOver());
}

engine::Sequence Level1Tutorial::RightMoveHandOver() {
  co_await FadeOutAndDisable("MoveShapeRight", HintText);
  co_await ShowHint("MoveShapeLeft");
  // Reported after the new hint has faded in, or at once after the fade-out if that hint was
  // skipped.
  Completed("MoveShapeRight");
  Started("MoveShapeLeft");
  engine::Ctx().log.Info("Right step2 complete");
}

// Three moves to the left undo the three to the right, so the shape is back in the column where
// the practice began.
void Level1Tutorial::OnShapeMoveLeft() {
  if (currentStatus != Status::PendingLeftTap) return;
  if (++actionCounter < expectedActionCount) return;
  engine::Ctx().log.Info("Left complete!!!");
  m_gameController->StateSettings = Flags::ShowGhost | Flags::AbleToRotateMapRight;
  currentStatus = Status::PendingSwipeRight;
  actionCounter = 0;
  expectedActionCount = 2;
  // The board is ready for the next step at once, whatever the hints are doing.
  PrepareBoard();
  HandOver(LeftMoveHandOver());
}

engine::Sequence Level1Tutorial::LeftMoveHandOver() {
  Completed("MoveShapeLeft");
  Started("RotateMapRight");
  // One hint after the other, never two plates on top of each other.
  co_await FadeOutAndDisable("MoveShapeLeft", HintText);
  co_await ShowHint("RotateMapRight");
}

void Level1Tutorial::PrepareBoard() {
  // A ring of radius 2 with a gap of three cells at its top, where the next shape arrives.
  const std::vector<CellTransform>& ring = CellTransform::Zero().GetNeighboursAroundCurCellOnRadius(2);
  // The whole ring is cleared first, gap included, so leftovers of earlier play cannot block the
  // gap or the filling. Of the 12 cells on the ring, 9 are then filled and 3 stay empty for the
  // last shape.
  m_gameController->ClearCells(ring);
  const CellTransform gap[] = {{0, -2}, {-1, -1}, {1, -2}};
  std::vector<CellTransform> fill;
  for (const CellTransform& c : ring)
    if (std::find(std::begin(gap), std::end(gap), c) == std::end(gap)) fill.push_back(c);
  m_gameController->FillCellsWithShapes(fill);
  // The cells under the shape have changed, so the old ghost may no longer show where it would
  // land.
  m_gameController->InvalidateGhost();
}

// Two turns are asked for here and two to the left in the next step, which cancel each other out.
void Level1Tutorial::OnMapRotateRight() {
  if (currentStatus != Status::PendingSwipeRight) return;
  if (++actionCounter < expectedActionCount) return;
  m_gameController->StateSettings = Flags::ShowGhost | Flags::AbleToRotateMapLeft;
  currentStatus = Status::PendingSwipeLeft;
  actionCounter = 0;
  expectedActionCount = 2;
  HandOver(BoardRightHandOver());
}

engine::Sequence Level1Tutorial::BoardRightHandOver() {
  co_await FadeOutAndDisable("RotateMapRight", HintText);
  co_await ShowHint("RotateMapLeft");
  Completed("RotateMapRight");
  Started("RotateMapLeft");
}

void Level1Tutorial::OnMapRotateLeft() {
  if (currentStatus != Status::PendingSwipeLeft) return;
  if (++actionCounter < expectedActionCount) return;
  // The status stays PendingSwipeLeft on purpose: the drop is already allowed by the flags, but
  // OnShapeDrop ignores it until BoardLeftHandOver has finished.
  m_gameController->StateSettings = Flags::ShowGhost | Flags::AbleToDropShape;
  actionCounter = 0;
  expectedActionCount = 1;
  HandOver(BoardLeftHandOver());
}

engine::Sequence Level1Tutorial::BoardLeftHandOver() {
  co_await FadeOutAndDisable("RotateMapLeft", HintText);
  // The board has to be back at its initial angle before the shape is placed, since the gap was
  // built at the top for that position. The old ghost is removed before the shape moves and
  // renewed afterwards.
  co_await m_gameController->SetInitialLocationSequence();
  m_gameController->DestroyGhost();
  Completed("RotateMapLeft");
  Started("DropShape");
  // There may be no active shape at this moment; the hints then go on without the repositioning.
  if (ElementContainer* shape = m_gameController->m_activeShape) {
    shape->m_X = GameController::ShapeStartX;
    shape->m_Y = GameController::ShapeStartY;
    shape->ArrangeOnScreen(transform().position());
  }
  m_gameController->InvalidateGhost();
  co_await Await(FadeInAndEnable("BuildCircles", HintText));
  co_await engine::WaitSeconds(5);
  co_await Await(FadeOut("BuildCircles", HintText));
  co_await Await(FadeInAndEnable("DropShape", HintText));
  // Set last, so that a drop counts as the closing one only once its hint is fully shown.
  currentStatus = Status::PendingSwipeDown;
}

}  // namespace Assets::Scripts::Tutorial
