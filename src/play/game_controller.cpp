// The level run: start, the per-frame step, the player's actions, the landing and the end.
#include "play/game_controller.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

#include "board/board.h"
#include "board/element.h"
#include "engine/camera.h"
#include "engine/context.h"
#include "engine/ui.h"
#include "services/level_progress_manager.h"
#include "levels/level_provider.h"
#include "play/best_rotation_identifier.h"
#include "play/build_info.h"
#include "play/level_authoring.h"
#include "play/lump_generator.h"
#include "play/spawner.h"
#include "play/super_tools.h"
#include "presentation/animator.h"
#include "presentation/effects.h"
#include "play/level_complete_popup_logic.h"
#include "presentation/rerurezed_irarov.h"
#include "services/scene_navigator.h"
#include "presentation/sprite_identifier.h"
#include "presentation/haptic_feedback.h"
#include "presentation/time_counter_logic.h"
#include "services/analytics_manager.h"
#include "services/energy_manager.h"
#include "services/game_time_controller.h"
#include "services/settings_controller.h"

using Assets::Scripts::AnalyticsManager;
using Assets::Scripts::SettingsController;
using Assets::Scripts::Energy::EnergyManager;
using Assets::Scripts::Level::LevelDescription;
using Assets::Scripts::Level::LevelProgressManager;
using Assets::Scripts::Level::LevelProvider;

namespace {
double Now() { return engine::Ctx().clock.Time(); }
std::string Decimal(int v) { return std::to_string(v); }
// The popups are optional scene objects, so a null one is ignored.
void Show(engine::GameObject* o, bool on) {
  if (o) o->SetActive(on);
}
}  // namespace

// ---- level start and the per-frame step ----

void GameController::Start() {
  // Sets up the run in an order the later steps rely on: the progress object first, then the
  // energy check that may refuse the run, then the journal with its seed, and after that the board
  // and the first shape.
  m_gameStartedTime = engine::Ctx().wallClock->NowTicks();
  auto description = std::make_shared<LevelDescription>(LevelProvider::ActiveLevel());
  m_progressInfo = std::make_shared<GameProgressInfo>(description);
  // Read before anything is played: StoreRunEnd saves the new result when the run ends, and the
  // popup would otherwise compare the score with itself.
  m_bestBeforeRun = LevelCompletePopupLogic::BestPoints(description->LevelId);
  const bool autoRotation =
      ForcedJournalFlags ? (*ForcedJournalFlags & RunJournal::AutoRotation) != 0 : SettingsController::AutoRotation();
  // This copy keeps the setting for the whole run. m_disableAutoRotation starts equal to it, is
  // set when the player turns a piece, and is restored from it when the piece has landed.
  m_autoRotationDisabledInSettings = !autoRotation;
  m_disableAutoRotation = !autoRotation;
  m_alreadyReportedManualRotation = false;
  InitAds();
  if (!ResumingRun) EnergyManager::ExtractEnergy();
  // The reload that the colour switch causes is the same run in new colours: it costs nothing.
  auto& freeRestart = engine::Ctx().State<FreeRestart>();
  // The free restart counts for the level it was granted on. The pending mark is cleared either
  // way, so one colour switch pays for one reload at most.
  const bool recoloured = freeRestart.pending && freeRestart.levelId == description->LevelId;
  freeRestart.pending = false;
  // A fifth of the screen width serves as the gesture threshold for both magnitudes: 216 pixels on
  // a screen 1080 wide.
  const int magnitude = engine::Ctx().screen.width / 5;
  touchController = TouchController([this] { TryRotateBoard(true); }, [this] { TryRotateBoard(false); },
                                    [this] { MoveRight(); }, [this] { MoveLeft(); }, [this] { DropDown(); },
                                    magnitude, magnitude);
  const std::string levelId = Decimal(description->LevelId);
  if (!ResumingRun && !recoloured && !EnergyManager::CanPlay()) {
    Show(m_energyPopup, true);
    AnalyticsManager::ReportEvent(AnalyticsManager::EventTypes::LevelStartEnergyFailed,
                                  {{AnalyticsManager::ParameterType::LevelId, levelId}});
    // A refused run stops here with no journal, board or shape. Update tests this flag before it
    // touches any of them.
    m_blocked = true;
    return;
  }
  if (!ResumingRun) {
    AnalyticsManager::IncreaseUserProperty(AnalyticsManager::UserProperties::PlayedTimes, 1);
    AnalyticsManager::ReportEvent(AnalyticsManager::EventTypes::LevelStart,
                                  {{AnalyticsManager::ParameterType::LevelId, levelId}});
    // A recoloured reload is still reported as a level start above, but it is not counted as a new
    // attempt on the energy.
    if (!recoloured) EnergyManager::OnLevelPlayAttempt();
  }
  StartJournal();
  // The window can lose focus while the scene loads, before this first frame: the journal opens
  // on that pause, so that a continued run is paused where the player's was.
  const bool pausedBeforeStart = m_pause;
  // No step has run yet, so JournalFrame gives 0 and the pause stands at the very start of the
  // journal.
  if (pausedBeforeStart) m_journal.events.push_back({JournalFrame(), JournalAction::Pause, 0});
  PrepareLevel();
  // The two tutorial levels keep the flags they already have instead of being given the full set
  // of actions.
  if (description->LevelId != LevelDescription::TutorialLevelId &&
      description->LevelId != LevelDescription::Tutorial2LevelId)
    StateSettings = GameStateSettings::All;
  m_board->SetLevel(description, m_levelBuildMode);
  if (m_levelBuildMode)
    StartBuildMode();
  else
    NextShape(true);
  InvalidateGhost();
  // The checkpoint waits until the board and the first shape are in place, so that its handler
  // finds a complete run.
  if (pausedBeforeStart) JournalCheckpoint();
}

void GameController::StartBuildMode() {
  AddCoordinateLabels(*m_board);
  // The two outputs are separate callbacks and either can be empty: line takes the level file's
  // text, note takes messages for the person at work. Test the one you call.
  const LevelAuthoringOutput& out = AuthoringOutput();
  // A comment line tells one session's lines from the next in the file.
  if (out.line) out.line("<!-- level " + Decimal(m_progressInfo->Level().LevelId) + " -->");
  if (!out.note) return;
  out.note("Level authoring, level " + Decimal(m_progressInfo->Level().LevelId) +
           ": a click toggles a core extension; each toggled cell's line is printed here" +
           (out.file.empty() ? std::string(" (no data folder: nothing is saved)") : " and appended to " + out.file) +
           "; Enter lists the extensions on the board.");
  NoteLevelCoordinates();
}

void GameController::NoteLevelCoordinates() {
  // Called even when there is no note output, because DisplayLevelCoordinates also writes the list
  // to the log.
  const std::string text = DisplayLevelCoordinates();
  if (const LevelAuthoringOutput& out = AuthoringOutput(); out.note)
    out.note("Extensions on the board, by ring and bearing:\n" + (text.empty() ? std::string("(none)") : text));
}

void GameController::StartJournal() {
  engine::Context& ctx = engine::Ctx();
  // The run draws from its own source, seeded here: a fresh source keeps its seed (the simulator's
  // and the tests' runs stay as they were), a used one gives the next number.
  uint64_t seed = 0;
  // A forced seed comes before the context's source, so a run can be repeated with the same draws.
  if (ForcedRunSeed)
    seed = *ForcedRunSeed;
  else if (ctx.random.Fresh())
    seed = ctx.random.SeedValue();
  else
    seed = ctx.random.Generator()();
  ctx.runRandom.Seed(seed);
  m_journal = RunJournal{};
  if (ForcedJournalFormat) m_journal.formatVersion = *ForcedJournalFormat;
  m_journal.gameVersion = corefall::GameVersion();
  m_journal.levelId = m_progressInfo->Level().LevelId;
  const std::optional<std::string> levels = ctx.resources.LoadText("levels");
  // A missing level file is hashed as empty text, so the field is filled in either case.
  m_journal.levelFileHash = LevelFileHash(levels ? *levels : std::string());
  m_journal.seed = seed;
  m_journal.startFrame = ctx.clock.Frame();
  m_journal.startWallTicks = ctx.wallClock->NowTicks();
  // The field has 16 bits: a width of 70000 is stored as 65535 instead of wrapping round to 4464.
  m_journal.screenWidth = static_cast<uint16_t>(std::clamp(ctx.screen.width, 0, 65535));
  m_journal.screenHeight = static_cast<uint16_t>(std::clamp(ctx.screen.height, 0, 65535));
  // These flags hold the settings and the hints already seen, because they change how a run goes.
  // With the skip hint unseen, for instance, the first skipped piece pauses the game instead of
  // ending it.
  uint8_t flags = 0;
  if (!m_autoRotationDisabledInSettings) flags |= RunJournal::AutoRotation;
  if (GuidedTutorials) flags |= RunJournal::GuidedTutorials;
  if (NoSkipHintSeen()) flags |= RunJournal::NoSkipShown;
  if (OutOfBorderHintSeen()) flags |= RunJournal::GameOverShown;
  if (SettingsController::ReducedMotion()) flags |= RunJournal::ReducedMotion;
  m_journal.flags = flags;
  // The starting frame counts as the first one, which agrees with the + 1 in SyncJournal.
  m_journal.frames = 1;
  m_journalStarted = true;
  // No frame has this number, so actions before the first Update are not moved on to the next
  // frame.
  m_lastStepFrame = -1;
}

GameController::~GameController() {
  // No context here (it may be going too): the frames were counted by the last step.
  if (JournalOpen() && OnJournalAbandoned) OnJournalAbandoned(*this);
}

void GameController::SyncJournal() {
  if (!JournalOpen()) return;
  // Both ends are counted: a run started in frame 100 has 1 frame in frame 100 and 60 in frame
  // 159.
  m_journal.frames = engine::Ctx().clock.Frame() - m_journal.startFrame + 1;
  if (m_progressInfo) m_journal.score = m_progressInfo->CleanedCircleSum();
}

bool GameController::NoSkipHintSeen() const {
  // A run with forced flags ignores the stored progress of the device: a hint counts as seen if
  // the flags say so or if it has come up during this run.
  if (ForcedJournalFlags) return m_noSkipSeenInRun || (*ForcedJournalFlags & RunJournal::NoSkipShown) != 0;
  return LevelProgressManager::NoSkipShown();
}

bool GameController::OutOfBorderHintSeen() const {
  if (ForcedJournalFlags) return m_outOfBorderSeenInRun || (*ForcedJournalFlags & RunJournal::GameOverShown) != 0;
  return LevelProgressManager::GameOverShown();
}

// The frame, counted from the start, whose step will be the first to see an action made now. With
// the start at 100 and the clock at 130 that is 30 before this frame's Update and 31 after it,
// because that step has already run.
int64_t GameController::JournalFrame() const {
  const int64_t now = engine::Ctx().clock.Frame();
  return now - m_journal.startFrame + (m_lastStepFrame == now ? 1 : 0);
}

// After the end this is the hash GameOver took. Before it, the events are searched from the back,
// so the latest landing answers.
uint32_t GameController::JournalBoardHash() const {
  if (m_journal.ended != JournalEnd::No) return m_journalEndBoardHash;
  for (auto it = m_journal.events.rbegin(); it != m_journal.events.rend(); ++it)
    if (it->action == JournalAction::Landing) return it->boardHash;
  return 0;  // no landing yet
}

void GameController::JournalCheckpoint() {
  SyncJournal();
  if (m_journalStarted && OnJournalCheckpoint) OnJournalCheckpoint(*this);
}

void GameController::JournalLanding() {
  // The landing that ends the run is journalled too.
  if (!m_journalStarted) return;
  ++m_journal.landings;
  // The event is added before the totals are synchronised and the handler is called, so a
  // checkpoint taken at a landing already contains that landing.
  m_journal.events.push_back({JournalFrame(), JournalAction::Landing, BoardHash(*m_board)});
  SyncJournal();
  if (OnJournalCheckpoint) OnJournalCheckpoint(*this);
}

GameController::ActionScope::ActionScope(GameController* c, JournalAction a) : m_c(c) {
  if (!m_c) return;
  // Only the outermost scope writes an event: a bomb button press that goes on to NewBomb leaves
  // one entry, not two. The depth rises even when the journal is closed, because the destructor
  // lowers it unconditionally.
  if (m_c->m_actionDepth++ == 0 && m_c->JournalOpen()) m_c->m_journal.events.push_back({m_c->JournalFrame(), a, 0});
}

// Ignores the scope depth, unlike ActionScope, so that an outcome can be recorded in the middle of
// an action.
void GameController::JournalOutcome(JournalAction a) {
  if (JournalOpen()) m_journal.events.push_back({JournalFrame(), a, 0});
}

GameController::ActionScope::~ActionScope() {
  if (m_c) --m_c->m_actionDepth;
}

void GameController::PrepareLevel() {
  const LevelDescription level = LevelProvider::ActiveLevel();
  if (m_backgroundRenderer && m_spriteIdentifier)
    m_backgroundRenderer->sprite = m_spriteIdentifier->FindBackgroundSprite(level.Skin).Sprite;
  // An interval of 0 in the level stands for the default.
  m_downTimeInterval = level.InitialDownTimeInterval == 0 ? DefaultDownTimeInterval : level.InitialDownTimeInterval;
}

void GameController::BuildModeStep() {
  auto& input = engine::Ctx().input;
  if (input.GetKeyDown(engine::Key::Return)) NoteLevelCoordinates();
  // Without a click the step ends here, so the collapse below does not start anew in each frame.
  if (!input.GetMouseButtonDown(0) && !input.GetMouseButtonDown(1)) return;
  engine::Camera* camera = engine::Ctx().scenes.Current()->mainCamera;
  if (camera) {
    const engine::Vector2 m = input.mousePosition;
    const engine::Vector3 world = camera->ScreenToWorldPoint({m.x, m.y, 0});
    const auto [coord, cell] = m_board->GetCell(world);
    if (coord && cell) {
      m_board->FillCellOrRemove(*coord);
      // The neighbours are redrawn together with the cell, since the toggle changes what they
      // border on.
      std::vector<CellTransform> refresh{*coord};
      for (const auto& n : coord->GetNeighbours()) refresh.push_back(n);
      m_board->UpdateSpriteForCells(refresh);
      const std::string line =
          "<LevelElementChangeInfo X=\"" + Decimal(coord->X) + "\" Y=\"" + Decimal(coord->Y) + "\" />";
      engine::Ctx().log.Info(line);
      if (const LevelAuthoringOutput& out = AuthoringOutput(); out.line) out.line(line);
    }
  }
  // Runs after a click even when it hit no cell. With false, no falling shape follows the
  // collapse.
  CollapseAndCompress(false);
}

void GameController::Update() {
  // Actions after this step belong to the next frame.
  struct Stepped {
    // The destructor marks the frame as stepped on each way out of Update, including the early
    // returns, which JournalFrame depends on.
    GameController* c;
    ~Stepped() { c->m_lastStepFrame = engine::Ctx().clock.Frame(); }
  } stepped{this};
  // Counted before the pause check, so paused frames belong to the run's length.
  if (JournalOpen()) m_journal.frames = engine::Ctx().clock.Frame() - m_journal.startFrame + 1;
  if (m_blocked) return;
  // Level building comes before the pause check and goes on while the game is paused.
  if (m_levelBuildMode) BuildModeStep();
  if (m_pause) return;
  // A paused game has returned above, so Escape can pause but not resume.
  if (engine::Ctx().input.GetKeyDown(engine::Key::Escape)) {
    SwitchPause(true);
    return;
  }
  // Gestures are handled before the fall, so a move made in this frame already counts when the
  // step below tests the cells under the piece.
  touchController.TouchUpdate();
  // A slow piece stands still between its steps: the loop may sleep, but not past the next step.
  if (m_activeShape) engine::Ctx().clock.WakeBy(m_nextDownTime);
  // The tolerance keeps a step that is due in this very frame from slipping to the next one
  // through rounding.
  if (Now() + engine::FrameClock::Tolerance < m_nextDownTime || !m_activeShape) return;
  if (!HasFlag(StateSettings, GameStateSettings::ShapeFalling)) return;

  if (m_board->CanMoveContainer(*m_activeShape, fallingDelta)) {
    m_activeShape->Move(fallingDelta);
    PlaceOnScreen(m_activeShape);
    m_board->CollectLumps(*m_activeShape);
    if (HasFlag(StateSettings, GameStateSettings::ShowGhost)) InvalidateGhost();
    // Tested after the move, with the board's present angle. The first time a piece is about to be
    // skipped the player gets a hint and a pause; once the hint has been seen, the same event
    // loses the run.
    if (m_progressInfo->TryingToSkipElement(*m_activeShape, m_board->Angle(), m_progressInfo->Level().GameZoneSize)) {
      if (!NoSkipHintSeen()) {
        LevelProgressManager::OnNoSkipShown();
        m_noSkipSeenInRun = true;
        // Ends the drop, so that after the hint the piece goes on at the level's pace and leaves
        // time to react.
        m_dropShape = false;
        TogglePause();
        Show(m_noSkipPopup, true);
        return;
      }
      GameOver(false);
      DestroyGhost();
      engine::Destroy(m_activeShape->gameObject());
      // Cleared along with the destroyed object, because the input handlers and later steps test
      // this pointer.
      m_activeShape = nullptr;
    }
  } else {
    // The board's contents are still on their way to their new cells: land on the board as it
    // ends up, next frame or later, rather than on cells that are about to change.
    if (m_board->Turning()) return;
    // While this is set, GameOver leaves its checkpoint to JournalLanding below. The handler is
    // then called once, with both the landing and the end in the journal.
    m_inLanding = true;
    if (m_activeShape->IsSuperTool())
      ApplySupertool();
    else
      SaveActiveShapeToBoard(HasFlag(StateSettings, GameStateSettings::AbleToCollapseAndCompress));
    m_inLanding = false;
    JournalLanding();
    ++m_landedShapes;
    haptics::Play(haptics::Landing);
    OnShapeLanded.Invoke();
  }
  // A dropped piece takes a step about every 0.06 s, so ten cells last roughly 0.6 s. Otherwise
  // the level's current interval applies.
  m_nextDownTime = static_cast<float>(Now() + (m_dropShape ? 0.06 : m_downTimeInterval));
}

// Overwrites m_activeShape without destroying what it pointed to, so callers must have removed or
// handed over the old shape first.
void GameController::NextShape(bool firstShape) {
  m_dropShape = false;
  m_activeShape = m_spawner->GenerateRandomShape(LevelProvider::ActiveLevel(), ShapeStartX, ShapeStartY);
  m_activeShape->gameObject()->name = "Active Shape";
  PlaceOnScreen(m_activeShape);
  InvalidateGhost();
  // A new shape has left no cells behind, so no orientation is excluded.
  BestRotationForFallingShape(std::nullopt);
  // This delay applies to the first step alone; Update sets the later ones from the level's
  // interval.
  m_nextDownTime = static_cast<float>(Now() + GetShapeDownTimePause(firstShape));
}

// The wait before a new shape's first step, with the tests in order: 1 s for the first shape of
// level 1, 4 s for its other shapes and for level 2, 2 s for levels 3 to 10, and 1 s from level 11
// on. A custom interval overrides them all.
float GameController::GetShapeDownTimePause(bool firstShape) const {
  if (CustomDownTimeInterval) return *CustomDownTimeInterval;
  const int id = m_progressInfo ? m_progressInfo->Level().LevelId : LevelProvider::ActiveLevel().LevelId;
  if (id == 1 && firstShape) return 1.0f;
  if (id < 3) return 4.0f;
  if (id <= 10) return 2.0f;
  return 1.0f;
}

void GameController::IncreaseSpeed(int sum) {
  // Nothing changes until the total passes the stored threshold. Each time it does, the interval
  // shrinks by a tenth: 1 s becomes 0.9 s, then 0.81 s.
  if (!(m_nextSpeedIncreaseElementsCollected < static_cast<float>(sum))) return;
  m_downTimeInterval = m_downTimeInterval * 0.9f;
  if (m_downTimeInterval > MinimumDownTimeInterval)
    m_nextSpeedIncreaseElementsCollected = static_cast<float>(sum + ElementsToCleanToIncreaseSpeed());
  else
    m_nextSpeedIncreaseElementsCollected = 2147483648.0f;
}

void GameController::SwitchPause(bool withPopup) {
  // A switch with the popup is the player's and gets a journal entry. One without it follows from
  // something else, such as the bomb offer, and adds none of its own.
  std::optional<ActionScope> scope;
  if (withPopup) scope.emplace(this, JournalAction::Pause);
  SwitchPauseUnjournalled(withPopup);
  if (m_pause) JournalCheckpoint();
}

// Toggles the pause rather than setting it, so a caller has to know the present state. Without the
// popup it goes straight to TogglePause.
void GameController::SwitchPauseUnjournalled(bool withPopup) {
  if (withPopup) {
    RerurezedIrarov::PlaySound(gameObject(), "AudioFX/ButtonClick2", 0, 0.3f);
    // Evaluated before the toggle: a running game opens the popup, a paused one closes it.
    Show(m_pausePopup, !m_pause);
    if (m_pause) {
      if (m_timeCounterPopup) {
        Show(m_timeCounterPopup, true);
        if (auto* counter = m_timeCounterPopup->GetComponent<TimeCounterLogic>()) {
          counter->StartTimeCountDown(3, [this] {
            Show(m_timeCounterPopup, false);
            TogglePause();
          });
          // The game stays paused during the countdown of 3, and the callback does the toggle.
          // Falling through would resume it at once and then pause it again when the countdown
          // ended.
          return;
        }
      }
    }
  }
  TogglePause();
}

void GameController::TogglePause() {
  // A run that has ended stays stopped: a pause popup or an offer closing after the end must not
  // set the finished game running again.
  m_pause = m_gameOver ? true : !m_pause;
}

void GameController::LogicObject_TutorialEnded(engine::GameObject* /*sender*/) {
  // The scope that SwitchPause opens is nested in this one, so the journal gets TutorialEnded
  // without a Pause entry beside it.
  ActionScope scope(this, JournalAction::TutorialEnded);
  SwitchPause(true);
}

void GameController::GoToLevelSelect() { SceneNavigator::GoToLevelSelect(); }
void GameController::RetryLevel() { SceneNavigator::ReloadScene(); }

void GameController::NewActiveShape() {
  if (m_pause) return;
  if (m_activeShape) engine::Destroy(m_activeShape->gameObject());
  m_activeShape = nullptr;
  NextShape(false);
}

void GameController::ResetFallingShape() {
  if (!m_activeShape) return;
  m_activeShape->m_X = ShapeStartX;
  m_activeShape->m_Y = ShapeStartY;
  PlaceOnScreen(m_activeShape);
  InvalidateGhost();
}

std::string GameController::DisplayLevelCoordinates() {
  std::vector<CellTransform> cells;
  for (const auto& entry : m_board->GetElementsOfType(Element::TypeEnum::extension)) cells.push_back(entry.first);
  // Sorted by ring and then by bearing, so the listing does not depend on the order in which the
  // board hands out its cells.
  std::stable_sort(cells.begin(), cells.end(), [](const CellTransform& a, const CellTransform& b) {
    if (a.GetCircleRadius() != b.GetCircleRadius()) return a.GetCircleRadius() < b.GetCircleRadius();
    return a.GetAngleClockwiseRotation() < b.GetAngleClockwiseRotation();
  });
  std::string text;
  for (size_t i = 0; i < cells.size(); ++i) text += (i ? "\n" : "") + cells[i].ToString();
  engine::Ctx().log.Info(text);
  return text;
}

void GameController::PlaceOnScreen(ElementContainer* shape) const { shape->ArrangeOnScreen(transform().position()); }

// ---- player actions ----

void GameController::Move(const CellTransform& delta, GameStateSettings flag, ControllerEvent& event) {
  if (m_pause || !HasFlag(StateSettings, flag) || !m_activeShape) return;
  if (!m_board->CanMoveContainer(*m_activeShape, delta)) return;
  // The cells must be read before the move. The chooser then refuses an orientation that would
  // cover exactly these cells, which would make the player's move look as if it had not happened.
  std::vector<CellTransform> differsFrom;
  for (const Element* e : m_activeShape->gameObject()->GetComponentsInChildren<Element>(true))
    differsFrom.push_back(m_activeShape->GetCoordinates(*e));
  m_activeShape->Move(delta);
  PlaceOnScreen(m_activeShape);
  BestRotationForFallingShape(differsFrom);
  // Needed here too: with automatic rotation off, the call above returns without touching the
  // ghost.
  InvalidateGhost();
  event.Invoke();
}

void GameController::MoveRight() {
  ActionScope scope(this, JournalAction::MoveRight);
  if (!m_activeShape) return;
  // Columns are staggered by half a cell, so the step depends on the column. Two moves right from
  // (0, 0) go to (1, -1) and then to (2, -1), which is level with the start.
  const bool even = std::abs(m_activeShape->m_X) % 2 == 0;
  Move(even ? CellTransform(1, -1) : CellTransform(1, 0), GameStateSettings::AbleToMoveShapeRight, OnShapeMoveRight);
}

void GameController::MoveLeft() {
  ActionScope scope(this, JournalAction::MoveLeft);
  if (!m_activeShape) return;
  // The mirror of MoveRight: two moves left from (0, 0) go to (-1, 1) and then to (-2, 1), level
  // with the start.
  const bool even = std::abs(m_activeShape->m_X) % 2 == 0;
  Move(even ? CellTransform(-1, 1) : CellTransform(-1, 0), GameStateSettings::AbleToMoveShapeLeft, OnShapeMoveLeft);
}

void GameController::RotateShape(int angle) {
  // The board is asked about the turned shape before any offset changes, so a refused turn leaves
  // the piece whole.
  if (m_pause || !m_activeShape || !m_board->CanRotateShape(*m_activeShape, angle)) return;
  // The elements hold their cells as offsets from the piece's own cell, so a turn rewrites the
  // offsets and leaves m_X and m_Y alone.
  for (Element* e : m_activeShape->gameObject()->GetComponentsInChildren<Element>(true)) {
    const CellTransform t = e->GetTransform(angle);
    e->Xdelta = t.X;
    e->Ydelta = t.Y;
  }
  m_activeShape->ArrangeChild();
  InvalidateGhost();
}

void GameController::UserRotateShape() {
  ActionScope scope(this, JournalAction::RotatePiece);
  if (!HasFlag(StateSettings, GameStateSettings::ShapeManualRotation)) return;
  RerurezedIrarov::PlaySound(gameObject(), "AudioFX/ButtonClick2", 0, 1);
  // From here to the landing the chooser leaves the piece alone; otherwise the next move could
  // undo the player's turn. The flag is set even if the board refuses this turn.
  m_disableAutoRotation = true;
  RotateShape(60);
  // One report stands for repeated turns, until Start or StepEnd clears the flag.
  if (!m_alreadyReportedManualRotation) {
    const int id = m_progressInfo ? m_progressInfo->Level().LevelId : LevelProvider::ActiveLevel().LevelId;
    AnalyticsManager::ReportEvent(AnalyticsManager::EventTypes::ElementRotated,
                                  {{AnalyticsManager::ParameterType::LevelId, Decimal(id)},
                                   {AnalyticsManager::ParameterType::ShapeType, m_spawner->LastGeneratedShapeName()}});
  }
  m_alreadyReportedManualRotation = true;
  OnShapeManualRotate.Invoke();
}

void GameController::TryRotateBoard(bool clockwise) {
  ActionScope scope(this, clockwise ? JournalAction::TurnBoardClockwise : JournalAction::TurnBoardCounterClockwise);
  if (m_pause) return;
  if (!HasFlag(StateSettings,
               clockwise ? GameStateSettings::AbleToRotateMapRight : GameStateSettings::AbleToRotateMapLeft))
    return;
  RerurezedIrarov::PlaySound(gameObject(), "AudioFX/ButtonClick3", 0, 0.3f);
  // With no falling piece there is nothing for the turning board to hit, so the check is skipped.
  // The handle is kept because SetInitialLocationSequence waits for an unfinished turn.
  if (!m_activeShape || m_board->CanRotateBoard(*m_activeShape, clockwise ? 60 : -60))
    m_boardRotation = engine::StartSequence(gameObject(), RotateBoardSequence(clockwise));
  (clockwise ? OnMapRotateRight : OnMapRotateLeft).Invoke();
}

engine::Sequence GameController::RotateBoardSequence(bool clockwise) {
  // The rest waits for the turn to finish, so the rotation or the ghost is worked out on the
  // turned board.
  co_await m_board->RotateBoard(clockwise, SettingsController::ReducedMotion() ? 0.1f : 0.2f);
  // Automatic rotation rebuilds the ghost; without it the ghost would go on showing where the piece
  // landed on the board before the turn.
  if (m_disableAutoRotation)
    InvalidateGhost();
  else
    BestRotationForFallingShape(std::nullopt);
}

void GameController::DropDown() {
  ActionScope scope(this, JournalAction::Drop);
  if (m_pause || !HasFlag(StateSettings, GameStateSettings::AbleToDropShape) || !m_activeShape) return;
  // The piece is not moved here: the next step becomes due now, and Update then uses the short
  // drop interval until the flag is cleared.
  m_dropShape = true;
  m_nextDownTime = static_cast<float>(Now());
  OnShapeDrop.Invoke();
}

void GameController::InvalidateGhost() {
  // Without a falling shape this leaves an existing ghost in place, so code that removes the shape
  // for good calls DestroyGhost itself.
  if (!m_activeShape || !m_ghostShown) return;
  DestroyGhost();
  engine::GameObject* copy =
      engine::Instantiate(*m_activeShape->gameObject(), m_activeShape->transform().position(),
                          m_activeShape->transform().rotation());
  copy->name = "Ghost";
  m_ghostShape = copy->GetComponent<ElementContainer>();
  // The copy's own trail goes; a trail outside the piece's tree belongs to the piece itself.
  if (engine::GameObject* trail = m_ghostShape->plume.get(); trail && trail->IsDescendantOf(copy)) engine::Destroy(trail);
  m_ghostShape->plume = nullptr;
  // The push at the end starts from these coordinates, so the ghost must begin at the piece's
  // present cell.
  m_ghostShape->m_X = m_activeShape->m_X;
  m_ghostShape->m_Y = m_activeShape->m_Y;
  // The piece may still be coming in: the ghost shows where it lands, whole, at once.
  for (Animator* a : copy->GetComponentsInChildren<Animator>(true)) a->Complete();
  for (Element* e : copy->GetComponentsInChildren<Element>(true)) {
    if (auto* sr = e->gameObject()->GetComponent<engine::SpriteRenderer>()) {
      sr->sprite = m_ghostSprite;
      sr->sortingOrder = -1;  // under the falling piece where they overlap
    }
    // Whatever hangs under the elements is left out of the ghost, which shows plain cells.
    for (const auto& child : e->gameObject()->children()) engine::Destroy(child.get());
  }
  // The ghost only previews the fall, so it must not collect the lumps on its way.
  PushShapeAsFarAsPossible(m_ghostShape, false);
}

void GameController::DestroyGhost() {
  // May be called with no ghost present, as happens when several end-of-piece steps follow one
  // another.
  if (!m_ghostShape) return;
  engine::Destroy(m_ghostShape->gameObject());
  m_ghostShape = nullptr;
}

void GameController::PushShapeAsFarAsPossible(ElementContainer* shape, bool collectLumps) {
  for (;;) {
    if (!m_board->CanMoveContainer(*shape, {0, 1})) break;
    // The second stop, for a path with nothing in the way: with a zone size of 7 the shape goes no
    // further than Y = 7, and the loop is bound to end.
    if (shape->Coords().Y >= m_board->GameZoneSize()) break;
    shape->m_Y += 1;
    if (collectLumps) m_board->CollectLumps(*shape);
  }
  PlaceOnScreen(shape);
}

void GameController::BestRotationForFallingShape(const std::optional<std::vector<CellTransform>>& differsFrom) {
  if (m_disableAutoRotation || !m_activeShape) return;
  const int angle = Assets::Scripts::BestRotationIdentifier::IdentifyBestRotationAngle(
      *m_activeShape, *m_board, fallingDelta, differsFrom ? &*differsFrom : nullptr);
  // The chooser gives -1 when nothing is possible and 0 when the present orientation is best.
  // Neither needs a turn, and the ghost is rebuilt here because RotateShape is not called to do
  // it.
  if (angle != -1 && angle != 0)
    RotateShape(angle);
  else
    InvalidateGhost();
}

// ---- landing and the collapse-and-compress sequence ----

void GameController::SaveActiveShapeToBoard(bool canCollapseAndCompress) {
  if (!m_activeShape) return;
  // Collected before the shape is handed to the board and destroyed. Elements of other types do
  // not count towards leaving the zone.
  std::vector<CellTransform> cells;
  for (const Element* e : m_activeShape->Elements())
    if (e->ElementType == Element::TypeEnum::shape) cells.push_back(m_activeShape->GetCoordinates(*e));
  // The border ring itself is inside: with a zone of 7, a cell on ring 7 may stay and one on ring
  // 8 may not. One cell outside is enough to fail.
  const int zone = m_board->GameZoneSize();
  const bool inside =
      std::all_of(cells.begin(), cells.end(), [zone](const CellTransform& c) { return c.GetCircleRadius() <= zone; });
  // The first time, the piece is not saved: it hangs where it is while the hint is shown, and the
  // player can still move it after the pause. From then on a landing outside the zone loses the
  // run.
  if (!inside && !OutOfBorderHintSeen()) {
    LevelProgressManager::OnGameOverShown();
    m_outOfBorderSeenInRun = true;
    m_dropShape = false;
    Show(m_outOfBorderPopup, true);
    TogglePause();
    return;
  }
  m_activeShape->DestroyPlume();
  m_board->SaveToBoard(*m_activeShape, false);
  RerurezedIrarov::PlaySound(gameObject(), "AudioFX/ButtonClick2", 0, 0.3f);
  engine::Destroy(m_activeShape->gameObject());  // its elements now belong to the board
  m_activeShape = nullptr;
  // The piece is already on the board, so the hash GameOver takes includes it.
  if (!inside) {
    DestroyGhost();
    GameOver(false);
    return;
  }
  // Each touched ring is listed once and redrawn whole, so a piece with three cells on rings 2, 2
  // and 3 refreshes two rings.
  std::vector<int> rings;
  for (const auto& c : cells)
    if (std::find(rings.begin(), rings.end(), c.GetCircleRadius()) == rings.end()) rings.push_back(c.GetCircleRadius());
  std::vector<CellTransform> refresh;
  for (int r : rings)
    for (const auto& c : CellTransform::Zero().GetNeighboursAroundCurCellOnRadius(r)) refresh.push_back(c);
  m_board->UpdateSpriteForCells(refresh);
  // The player's own turn counted for the landed piece; the next one follows the setting again.
  m_disableAutoRotation = m_autoRotationDisabledInSettings;
  if (m_lumpGenerator) m_lumpGenerator->OnShapeLanded();
  DestroyGhost();
  if (canCollapseAndCompress)
    CollapseAndCompress(true);
  else
    NextShape(false);
}

// Ends a super tool's turn. It does the same clearing as a normal landing but saves nothing to the
// board, since the tool's object has been destroyed by then.
void GameController::StepEnd() {
  m_activeShape = nullptr;
  m_alreadyReportedManualRotation = false;
  m_disableAutoRotation = m_autoRotationDisabledInSettings;
  if (m_lumpGenerator) m_lumpGenerator->OnShapeLanded();
  DestroyGhost();
  CollapseAndCompress(true);
}

void GameController::CollapseAndCompress(bool nextShape) {
  engine::StartSequence(gameObject(), CollapseAndCompressSequence(nextShape));
}

engine::Sequence GameController::CollapseAndCompressSequence(bool nextShape) {
  using Type = Assets::Scripts::Level::LevelType;
  // Counts the sequences under way. The guard holds its own share of the counter, so it can still
  // lower it when the sequence is torn down together with the controller.
  ++*m_resolving;
  struct Done {
    std::shared_ptr<int> n;
    ~Done() { --*n; }
  } done{m_resolving};  // also when the scene goes away mid-sequence
  CollapsedInfo collapseInfo;
  m_progressInfo->NewUserActionResult();
  // The board must not be turned while rings collapse. The two flags are remembered separately, so
  // the end of the sequence gives back just what was allowed before, as a tutorial may have one of
  // them off.
  const bool canRotateLeft = HasFlag(StateSettings, GameStateSettings::AbleToRotateMapLeft);
  const bool canRotateRight = HasFlag(StateSettings, GameStateSettings::AbleToRotateMapRight);
  StateSettings &= ~(GameStateSettings::AbleToRotateMapLeft | GameStateSettings::AbleToRotateMapRight);
  auto& level = m_progressInfo->Level();
  // Repeats until a round collapses nothing, because compressed rings and newly added cells can
  // complete further circles.
  for (;;) {
    collapseInfo.CollapsedAny = false;
    co_await Collapse(collapseInfo);
    if (!collapseInfo.CollapsedAny) {
      if (canRotateLeft) StateSettings |= GameStateSettings::AbleToRotateMapLeft;
      if (canRotateRight) StateSettings |= GameStateSettings::AbleToRotateMapRight;
      m_progressInfo->FinishUserActionResult();
      // The score is final for this landing now, so the journal picks it up before the next shape
      // appears.
      SyncJournal();
      if (nextShape) NextShape(false);
      co_return;
    }
    const int sum = m_progressInfo->TotalElementsCleaned();
    std::vector<LevelChangeStep*> changesToApply;
    // The comparison is strict: a step set at 12 elements becomes due when 13 have been cleaned. A
    // large collapse can make several steps due together.
    for (auto& step : level.ChangeSteps)
      if (!step.ChangeApplied && step.ElementsToClean < sum) changesToApply.push_back(&step);
    if (!changesToApply.empty()) {
      co_await m_board->ApplyLevelChanges(changesToApply, true);
      std::vector<CellTransform> addedCells;
      for (const LevelChangeStep* step : changesToApply)
        for (const auto& change : step->Changes)
          if (change.Operation == Assets::Scripts::Level::LevelChangeOperation::Add) {
            // Changes are written for the unturned board, so the cell is rotated by the board's
            // present angle before its neighbours are looked up.
            const CellTransform at = change.Transform.GetRotated(m_board->Angle());
            if (std::find(addedCells.begin(), addedCells.end(), at) == addedCells.end()) addedCells.push_back(at);
          }
      // The cells bordering on the added ones, each listed once and without the added cells
      // themselves. These are where the new cells may have closed off a gap.
      std::vector<CellTransform> candidates;
      for (const CellTransform& c : addedCells)
        for (const CellTransform& n : c.GetNeighbours())
          if (std::find(addedCells.begin(), addedCells.end(), n) == addedCells.end() &&
              std::find(candidates.begin(), candidates.end(), n) == candidates.end())
            candidates.push_back(n);
      FillIsolatedCells(candidates);
    }
    // Also true for a level without change steps, which is therefore complete after its first
    // collapse.
    const bool allApplied = std::all_of(level.ChangeSteps.begin(), level.ChangeSteps.end(),
                                        [](const LevelChangeStep& s) { return s.ChangeApplied; });
    if (allApplied) {
      // An infinite level has no winning end: it gets faster, and the loop looks for further
      // circles.
      if (level.Type == Type::Infinite) {
        IncreaseSpeed(sum);
      } else {
        nextShape = false;
        // The winning path leaves the sequence here, so it closes the action result itself. The
        // board-turn flags stay off.
        m_progressInfo->FinishUserActionResult();
        co_await engine::WaitSeconds(1);
        GameOver(true);
        co_return;
      }
    }
  }
}

engine::Sequence GameController::Collapse(CollapsedInfo& collapseInfo) {
  std::vector<int> circles = m_board->CirclesToCollapse();
  // The flag keeps the false set by the caller, which is what ends the caller's loop.
  if (circles.empty()) co_return;
  collapseInfo.CollapsedAny = true;
  haptics::Play(haptics::RingCollapse);
  // The outermost ring goes first because compressing moves the rings above it inwards. With rings
  // 2 and 4 full, 4 goes first and 2 keeps its number; the other way round, ring 4 would have
  // become ring 3 before its turn.
  std::sort(circles.begin(), circles.end(), std::greater<int>());
  for (const int circle : circles) {
    // Counted now: the compression destroys these elements.
    const std::vector<Element*> elements = m_board->GetElementsOnRadius(circle);
    const int elementCount = static_cast<int>(elements.size());
    const int lumpsCount =
        static_cast<int>(std::count_if(elements.begin(), elements.end(), [](const Element* e) { return e->HaveLump(); }));
    const std::vector<CellTransform> animateThis = CellTransform::Zero().GetNeighboursAroundCurCellOnRadius(circle);
    Effects::LaunchBoomAnimation(animateThis, *m_board, m_boomTemplate, true);
    PlayCircleExplosion();
    CollapseSignal signal;
    // Started before the wait below, so the 0.6 s run alongside the compression, which is handed
    // the signal to wait on.
    engine::StartSequence(gameObject(), SetEvent(signal, 0.6f));
    co_await m_board->CompressHigher(circle, signal);
    // Reported with the counts taken above, once the compression has finished.
    m_progressInfo->CleanedCircle(circle, elementCount, lumpsCount);
    Effects::EnableSpriteRenderers(animateThis, *m_board);
    co_await engine::WaitSeconds(0.5);
  }
}

engine::Sequence GameController::SetEvent(CollapseSignal signal, float timeDelta) {
  co_await engine::WaitSeconds(timeDelta);
  signal.Set();
}

void GameController::FillIsolatedCells(const std::vector<CellTransform>& candidates) {
  std::vector<CellTransform> kept;
  for (const CellTransform& c : candidates) {
    // A cell holding something other than a lump is already filled. Empty cells and cells with a
    // lump go on to the test.
    if (m_board->GetCellElement(c) && !m_board->IsOccupiedByElementOfType(c, {Element::TypeEnum::lump})) continue;
    std::unordered_set<CellTransform> visited;
    // Kept when the cell is cut off or when no piece could get into it directly. The filling waits
    // until the loop is over, so the candidates are judged on the same board.
    if (m_board->WillBeIsolated(c, MovePlan(), visited) || !m_board->CanBeFilledDirectly(c)) kept.push_back(c);
  }
  FillCellsWithShapes(kept);
}

void GameController::FillCellsWithShapes(const std::vector<CellTransform>& cells) {
  if (cells.empty()) return;
  // The spawner may return no element, and such a cell is left as it is.
  for (const CellTransform& c : cells)
    if (Element* e = m_spawner->GenerateShapeElement(c.X, c.Y)) m_board->SaveToBoard(*e, 0, 0, true, true);
  m_board->UpdateSpriteForCells(cells);
}

void GameController::ClearCells(const std::vector<CellTransform>& cells) {
  for (const CellTransform& c : cells) m_board->RemoveFromBoard(c);
}

// ---- explosions ----

void GameController::PlayCircleExplosion() {
  RerurezedIrarov::PlaySound(gameObject(), "AudioFX/CircleExplosion", 0.5f, 1);
}

// ---- level end ----

void GameController::GameOver(bool levelCompleted) {
  if (m_gameOver) return;  // one end per run
  m_gameOver = true;
  m_levelWon = levelCompleted;
  m_gameEndedTime = engine::Ctx().wallClock->NowTicks();
  haptics::Play(levelCompleted ? haptics::LevelWon : haptics::LevelLost);
  // The frame count and the score are brought up to date before the journal is marked as ended.
  SyncJournal();
  // Stored separately, because the end sequence goes on to change the board, and JournalBoardHash
  // must still give the state at the end.
  m_journalEndBoardHash = BoardHash(*m_board);
  m_journal.ended = levelCompleted ? JournalEnd::Won : JournalEnd::Lost;
  StoreRunEnd(levelCompleted);
  // An end during a landing is left to JournalLanding, which adds its event and then calls the
  // handler.
  if (m_journalStarted && OnJournalCheckpoint && !m_inLanding) OnJournalCheckpoint(*this);
  AnalyticsManager::ReportEvent(
      levelCompleted ? AnalyticsManager::EventTypes::LevelComplete : AnalyticsManager::EventTypes::LevelFail,
      {{AnalyticsManager::ParameterType::LevelId, Decimal(m_progressInfo->Level().LevelId)}});
  // With m_gameOver already set this stops the game whatever the pause was, instead of flipping
  // it.
  TogglePause();
  engine::Ctx().log.Info(levelCompleted ? "Level completed" : "Level lost");
  engine::StartSequence(gameObject(), GameOverSequence(levelCompleted));
}

int GameController::ShapesPerBoom(int count) {
  // At least 3 pieces go in one boom. For larger counts the group grows, so that the booms do not
  // exceed MaxGameOverBooms.
  return std::max(static_cast<int>(std::ceil(static_cast<double>(count) / MaxGameOverBooms)), 3);
}

engine::Sequence GameController::GameOverSequence(bool levelCompleted) {
  InitLeaderboard(levelCompleted);
  // With reduced motion the camera stays, and the pieces go in one calm step, not a wave of booms.
  const bool calm = SettingsController::ReducedMotion();
  if (!calm) engine::StartSequence(gameObject(), StartZoomOutSequence());
  // Runs beside this sequence, as the zoom does: neither is waited for here.
  engine::StartSequence(gameObject(), SetInitialLocationSequence());
  co_await engine::WaitSeconds(calm ? 0.5 : 1);
  std::vector<CellTransform> shapeElements;
  for (const auto& [cell, slot] : m_board->GetElementsOfType(Element::TypeEnum::shape)) shapeElements.push_back(cell);
  // The run's own random source is used, so the same seed and draws give the same order.
  std::shuffle(shapeElements.begin(), shapeElements.end(), engine::Ctx().runRandom.Generator());
  bool cleanedSomething = false;
  const int count = static_cast<int>(shapeElements.size());
  // Calm motion puts the pieces into a single group. The lower bound of 1 keeps the loop's step
  // from being 0.
  const int shapesPerBoom = calm ? std::max(count, 1) : ShapesPerBoom(count);
  for (int i = 0; i < count; i += shapesPerBoom) {
    cleanedSomething = true;
    // The last group takes what is left: 10 pieces in threes make 3, 3, 3 and 1.
    const std::vector<CellTransform> group(shapeElements.begin() + i,
                                           shapeElements.begin() + std::min(count, i + shapesPerBoom));
    engine::Ctx().log.Info("Level end explosion: " + Decimal(static_cast<int>(group.size())) + " pieces");
    Effects::LaunchBoomAnimation(group, *m_board, m_boomTemplate, false);
    RerurezedIrarov::PlaySound(gameObject(), "AudioFX/CircleExplosion", 0, 1);
    co_await engine::WaitSeconds(calm ? 0.0 : 0.3);
  }
  if (cleanedSomething) co_await engine::WaitSeconds(0.5);
  if (levelCompleted) {
    std::vector<LevelChangeStep*> steps;
    // Steps set at 0 elements are left out; the others are handed to the board again after the
    // pieces are gone.
    for (auto& step : m_progressInfo->Level().ChangeSteps)
      if (step.ElementsToClean > 0) steps.push_back(&step);
    co_await m_board->ApplyLevelChanges(steps, true);
    co_await engine::WaitSeconds(2);
  }
  Show(m_levelCompletePopup, true);
  OnLevelComplete(levelCompleted, ElapsedTicks(), leaderboardText);
}

engine::Sequence GameController::StartZoomOutSequence() {
  for (int i = 0; i < 100; ++i) {
    // Adds 1.0 to the camera's size in total. The camera is looked up anew in each round, since
    // the sequence spans many frames and a scene may have none.
    if (engine::Camera* camera = engine::Ctx().scenes.Current()->mainCamera) camera->orthographicSize += 0.01f;
    co_await engine::WaitSeconds(0.01);
  }
}

engine::Sequence GameController::SetInitialLocationSequence() {
  engine::Ctx().log.Info("Normalized Angle - " + Decimal(m_board->GetNormalizedAngle()) + ", Angle - " +
                         Decimal(m_board->Angle()));
  // Turns the board's angle into the shorter signed way back to 0: 300 gives +60, 120 gives -120,
  // and -60 becomes 300 first and so gives +60. Exactly 180 goes back by -180.
  int n = m_board->GetNormalizedAngle();
  if (n < 0) n += 360;
  int angleToRotate = n > 180 ? 360 - n : -n;
  const bool calm = SettingsController::ReducedMotion();
  // A turn the player started just before the end finishes first.
  co_await m_boardRotation.Finished();
  // Goes back in turns of 60 degrees, one after the other: -120 takes two turns. A remainder below
  // 60 ends the loop.
  while (std::abs(angleToRotate) >= 60) {
    if (angleToRotate > 0) {
      co_await m_board->RotateBoard(60, calm ? 0.15f : 0.3f);
      angleToRotate -= 60;
    } else {
      co_await m_board->RotateBoard(-60, calm ? 0.15f : 0.3f);
      angleToRotate += 60;
    }
  }
}

void GameController::TriggerGameOver() { engine::StartSequence(gameObject(), TriggerGameOverSequence()); }

engine::Sequence GameController::TriggerGameOverSequence() {
  std::vector<LevelChangeStep*> steps;
  // Takes the steps whatever their threshold and whether or not they have been applied, and then
  // ends the run as won.
  for (auto& step : m_progressInfo->Level().ChangeSteps) steps.push_back(&step);
  co_await m_board->ApplyLevelChanges(steps, true);
  GameOver(true);
}


// Everything the end of a run changes is written the moment it ends: the end sequence that
// follows lasts seconds, and a phone may kill the game at any point of it.
void GameController::StoreRunEnd(bool completed) {
  const auto& level = m_progressInfo->Level();
  // A lost run is stored as well, marked by the completed flag; the level progress below moves on
  // after a win only.
  LevelProvider::SaveCompletedLevelResult(Assets::Scripts::Level::LevelPlayResults{
      level.LevelId, m_progressInfo->CleanedCircleSum(), m_progressInfo->TotalElementsCleaned(), completed});
  if (completed) {
    LevelProgressManager::onLevelComplete(level.LevelId);
    AnalyticsManager::SetUserPropertyString(AnalyticsManager::UserProperties::LastOpenedLvl, Decimal(level.LevelId + 1));
  }
  EnergyManager::LaunchEnergyCalculation();
  Assets::Scripts::GameTimeController::TimeSpentInGame(Assets::Scripts::TimeSpan::FromTicks(ElapsedTicks()));
}

void GameController::OnLevelComplete(bool completed, int64_t elapsedTicks, const std::string& leaderboard) {
  // The result is stored already (StoreRunEnd); the popup only shows it.
  if (m_levelCompletePopup)
    if (auto* popup = m_levelCompletePopup->GetComponent<LevelCompletePopupLogic>()) {
      // Set before the popup's own call, which should find the earlier best rather than the one
      // this run has just stored.
      popup->bestBeforeRun = m_bestBeforeRun;
      popup->OnLevelComplete(completed, *m_progressInfo, elapsedTicks, leaderboard);
    }
}

// ---- super tools ----

void GameController::NewBomb() {
  ActionScope scope(this, JournalAction::Bomb);
  if (m_pause || !HasFlag(StateSettings, GameStateSettings::DropBomb) || !m_activeShape) return;
  AnalyticsManager::ReportEvent(AnalyticsManager::EventTypes::BombClicked,
                                {{AnalyticsManager::ParameterType::LevelId, Decimal(m_progressInfo->Level().LevelId)}});
  RerurezedIrarov::PlaySound(gameObject(), "AudioFX/DropBomb", 0, 1);
  engine::Destroy(m_activeShape->gameObject());
  // Cleared first, so that nothing points to the destroyed shape while the bomb is being made.
  // UseBomb later looks at the new shape's type to decide whether a bomb was spent.
  m_activeShape = nullptr;
  NextSuperBomb();
  OnDropBomb.Invoke();
}

void GameController::NextSuperBomb() {
  // Only the drop is ended. m_nextDownTime stays as it was, so the bomb's first step comes when
  // the replaced shape's would have come.
  m_dropShape = false;
  m_activeShape = m_spawner->GenerateSuperBomb(ShapeStartX, ShapeStartY);
  if (m_activeShape) {
    m_activeShape->gameObject()->name = "Active Shape";
    PlaceOnScreen(m_activeShape);
  }
  InvalidateGhost();
}

void GameController::ApplySupertool() {
  if (!m_activeShape || !m_activeShape->IsSuperTool()) throw std::logic_error("Current shape is not a SuperTool !");
  m_activeShape->DestroyPlume();  // it has come to rest
  DestroyGhost();
  // Stops the steps and the player's actions while the tool works; the sequence started below
  // lifts this pause when the effects are over.
  TogglePause();
  engine::StartSequence(gameObject(), ApplySuperToolSequence());
}

engine::Sequence GameController::ApplySuperToolSequence() {
  // The cast relies on the check in ApplySupertool, which starts this sequence for super tools
  // alone.
  auto* tool = static_cast<SuperToolBase*>(m_activeShape);
  // Held as a reference because the effects take time, and the object may be gone when they
  // finish.
  engine::Ref<engine::GameObject> object(tool->gameObject());
  co_await tool->ApplyEffectsInSequence(*m_board);
  engine::Destroy(object.get());
  // The pause was the game's own, so it leaves no journal entry. It has to end before StepEnd,
  // because the next shape may appear from there, and RotateShape refuses to turn it while the
  // game is paused.
  SwitchPauseUnjournalled(false);
  StepEnd();
}

// ---- presentation ----

void GameController::SwitchBackground() {
  using Assets::Scripts::Level::SkinType;
  // Left for the Start that follows the reload: it compares the level id and then charges no
  // energy for the same run in new colours.
  engine::Ctx().State<FreeRestart>() = {true, LevelProvider::ActiveLevel().LevelId};
  LevelProvider::UpdateCurrentLevel([](LevelDescription& level) {
    // Goes round the values 0 to 3, so 3 is followed by 0.
    level.Skin = static_cast<SkinType>((static_cast<int>(level.Skin) + 1) % 4);
  });
  SceneNavigator::ReloadScene();
}
