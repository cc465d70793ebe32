// The level run: start, the per-frame step, the player's actions, the landing and the end.
#include "play/game_controller.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "board/board.h"
#include "board/element.h"
#include "engine/camera.h"
#include "engine/context.h"
#include "engine/ui.h"
#include "levels/level_progress_manager.h"
#include "levels/level_provider.h"
#include "play/spawner.h"
#include "presentation/level_complete_popup_logic.h"
#include "presentation/rerurezed_irarov.h"
#include "presentation/scene_navigator.h"
#include "presentation/sprite_identifier.h"
#include "presentation/time_counter_logic.h"
#include "services/analytics_manager.h"
#include "services/energy_manager.h"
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
void Show(engine::GameObject* o, bool on) {
  if (o) o->SetActive(on);
}
}  // namespace

// ---- level start and the per-frame step ----

void GameController::Start() {
  m_gameStartedTime = engine::Ctx().wallClock->NowTicks();
  auto description = std::make_shared<LevelDescription>(LevelProvider::ActiveLevel());
  m_progressInfo = std::make_shared<GameProgressInfo>(description);
  const bool autoRotation = SettingsController::AutoRotation();
  m_autoRotationDisabledInSettings = !autoRotation;
  m_disableAutoRotation = !autoRotation;
  m_alreadyReportedManualRotation = false;
  InitAds();
  EnergyManager::ExtractEnergy();
  const int magnitude = engine::Ctx().screen.width / 5;
  touchController = TouchController([this] { TryRotateBoard(true); }, [this] { TryRotateBoard(false); },
                                    [this] { MoveRight(); }, [this] { MoveLeft(); }, [this] { DropDown(); },
                                    magnitude, magnitude);
  const std::string levelId = Decimal(description->LevelId);
  if (!EnergyManager::CanPlay()) {
    Show(m_energyPopup, true);
    AnalyticsManager::ReportEvent(AnalyticsManager::EventTypes::LevelStartEnergyFailed,
                                  {{AnalyticsManager::ParameterType::LevelId, levelId}});
    m_blocked = true;
    return;
  }
  AnalyticsManager::IncreaseUserProperty(AnalyticsManager::UserProperties::PlayedTimes, 1);
  AnalyticsManager::ReportEvent(AnalyticsManager::EventTypes::LevelStart,
                                {{AnalyticsManager::ParameterType::LevelId, levelId}});
  EnergyManager::OnLevelPlayAttempt();
  PrepareLevel();
  if (description->LevelId != LevelDescription::TutorialLevelId &&
      description->LevelId != LevelDescription::Tutorial2LevelId)
    StateSettings = GameStateSettings::All;
  m_board->SetLevel(description, m_levelBuildMode);
  if (!m_levelBuildMode) NextShape(true);
  InvalidateGhost();
}

void GameController::PrepareLevel() {
  const LevelDescription level = LevelProvider::ActiveLevel();
  if (m_backgroundRenderer && m_spriteIdentifier)
    m_backgroundRenderer->sprite = m_spriteIdentifier->FindBackgroundSprite(level.Skin).Sprite;
  m_downTimeInterval = level.InitialDownTimeInterval == 0 ? DefaultDownTimeInterval : level.InitialDownTimeInterval;
}

void GameController::BuildModeStep() {
  auto& input = engine::Ctx().input;
  if (!input.GetMouseButtonDown(0) && !input.GetMouseButtonDown(1)) return;
  engine::Camera* camera = engine::Ctx().scenes.Current()->mainCamera;
  if (camera) {
    const engine::Vector2 m = input.mousePosition;
    const engine::Vector3 world = camera->ScreenToWorldPoint({m.x, m.y, 0});
    const auto [coord, cell] = m_board->GetCell(world);
    if (coord && cell) {
      m_board->FillCellOrRemove(*coord);
      std::vector<CellTransform> refresh{*coord};
      for (const auto& n : coord->GetNeighbours()) refresh.push_back(n);
      m_board->UpdateSpriteForCells(refresh);
      engine::Ctx().log.Info("<LevelElementChangeInfo X=\"" + Decimal(coord->X) + "\" Y=\"" + Decimal(coord->Y) +
                             "\" />");
    }
  }
  CollapseAndCompress(false);
}

void GameController::Update() {
  if (m_blocked) return;
  if (m_levelBuildMode) BuildModeStep();
  if (m_pause) return;
  if (engine::Ctx().input.GetKeyDown(engine::Key::Escape)) {
    SwitchPause(true);
    return;
  }
  touchController.TouchUpdate();
  if (Now() + engine::FrameClock::Tolerance < m_nextDownTime || !m_activeShape) return;
  if (!HasFlag(StateSettings, GameStateSettings::ShapeFalling)) return;

  if (m_board->CanMoveContainer(*m_activeShape, fallingDelta)) {
    m_activeShape->Move(fallingDelta);
    PlaceOnScreen(m_activeShape);
    m_board->CollectLumps(*m_activeShape);
    if (HasFlag(StateSettings, GameStateSettings::ShowGhost)) InvalidateGhost();
    if (m_progressInfo->TryingToSkipElement(*m_activeShape, m_board->Angle(), LevelProvider::ActiveLevel().GameZoneSize)) {
      if (!LevelProgressManager::NoSkipShown()) {
        LevelProgressManager::OnNoSkipShown();
        m_dropShape = false;
        m_pause = !m_pause;
        Show(m_noSkipPopup, true);
        return;
      }
      GameOver(false);
      DestroyGhost();
      engine::Destroy(m_activeShape->gameObject());
      m_activeShape = nullptr;
    }
  } else {
    if (m_activeShape->IsSuperTool())
      ApplySupertool();
    else
      SaveActiveShapeToBoard(HasFlag(StateSettings, GameStateSettings::AbleToCollapseAndCompress));
    OnShapeLanded.Invoke();
  }
  m_nextDownTime = static_cast<float>(Now() + (m_dropShape ? 0.06 : m_downTimeInterval));
}

void GameController::NextShape(bool firstShape) {
  m_dropShape = false;
  m_activeShape = m_spawner->GenerateRandomShape(LevelProvider::ActiveLevel(), ShapeStartX, ShapeStartY);
  m_activeShape->gameObject()->name = "Active Shape";
  PlaceOnScreen(m_activeShape);
  InvalidateGhost();
  BestRotationForFallingShape(std::nullopt);
  m_nextDownTime = static_cast<float>(Now() + GetShapeDownTimePause(firstShape));
}

float GameController::GetShapeDownTimePause(bool firstShape) const {
  if (CustomDownTimeInterval) return *CustomDownTimeInterval;
  const int id = m_progressInfo ? m_progressInfo->Level().LevelId : LevelProvider::ActiveLevel().LevelId;
  if (id == 1 && firstShape) return 1.0f;
  if (id < 3) return 4.0f;
  if (id <= 10) return 2.0f;
  return 1.0f;
}

void GameController::IncreaseSpeed(int sum) {
  if (!(m_nextSpeedIncreaseElementsCollected < static_cast<float>(sum))) return;
  m_downTimeInterval = m_downTimeInterval * 0.9f;
  if (m_downTimeInterval > MinimumDownTimeInterval)
    m_nextSpeedIncreaseElementsCollected = static_cast<float>(sum + ElementsToCleanToIncreaseSpeed());
  else
    m_nextSpeedIncreaseElementsCollected = 2147483648.0f;
}

void GameController::SwitchPause(bool withPopup) {
  if (withPopup) {
    RerurezedIrarov::PlaySound(gameObject(), "AudioFX/ButtonClick2", 0, 0.3f);
    Show(m_pausePopup, !m_pause);
    if (m_pause) {
      if (m_timeCounterPopup) {
        Show(m_timeCounterPopup, true);
        if (auto* counter = m_timeCounterPopup->GetComponent<TimeCounterLogic>()) {
          counter->StartTimeCountDown(3, [this] {
            Show(m_timeCounterPopup, false);
            // A run that ended while the countdown ran stays stopped.
            if (!m_gameOver) m_pause = !m_pause;
          });
          return;
        }
      }
    }
  }
  m_pause = !m_pause;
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
  std::stable_sort(cells.begin(), cells.end(), [](const CellTransform& a, const CellTransform& b) {
    if (a.GetCircleRadius() != b.GetCircleRadius()) return a.GetCircleRadius() < b.GetCircleRadius();
    return a.GetAngleClockwiseRotation() < b.GetAngleClockwiseRotation();
  });
  std::string text;
  for (size_t i = 0; i < cells.size(); ++i) text += (i ? "\n" : "") + cells[i].ToString();
  engine::Ctx().log.Info(text);
  return text;
}

void GameController::InitAds() {
  auto& ads = *engine::Ctx().services.ads;
  if (!ads.IsInitialized()) ads.Initialize("corefall", false);
}

void GameController::PlaceOnScreen(ElementContainer* shape) const { shape->ArrangeOnScreen(transform().position()); }

// ---- player actions ----

void GameController::Move(const CellTransform& delta, GameStateSettings flag, ControllerEvent& event) {
  if (m_pause || !HasFlag(StateSettings, flag) || !m_activeShape) return;
  if (!m_board->CanMoveContainer(*m_activeShape, delta)) return;
  std::vector<CellTransform> differsFrom;
  for (const Element* e : m_activeShape->gameObject()->GetComponentsInChildren<Element>(true))
    differsFrom.push_back(m_activeShape->GetCoordinates(*e));
  m_activeShape->Move(delta);
  PlaceOnScreen(m_activeShape);
  BestRotationForFallingShape(differsFrom);
  InvalidateGhost();
  event.Invoke();
}

void GameController::MoveRight() {
  if (!m_activeShape) return;
  const bool even = std::abs(m_activeShape->m_X) % 2 == 0;
  Move(even ? CellTransform(1, -1) : CellTransform(1, 0), GameStateSettings::AbleToMoveShapeRight, OnShapeMoveRight);
}

void GameController::MoveLeft() {
  if (!m_activeShape) return;
  const bool even = std::abs(m_activeShape->m_X) % 2 == 0;
  Move(even ? CellTransform(-1, 1) : CellTransform(-1, 0), GameStateSettings::AbleToMoveShapeLeft, OnShapeMoveLeft);
}

void GameController::RotateShape(int angle) {
  if (m_pause || !m_activeShape || !m_board->CanRotateShape(*m_activeShape, angle)) return;
  for (Element* e : m_activeShape->gameObject()->GetComponentsInChildren<Element>(true)) {
    const CellTransform t = e->GetTransform(angle);
    e->Xdelta = t.X;
    e->Ydelta = t.Y;
  }
  m_activeShape->ArrangeChild();
  InvalidateGhost();
}

void GameController::UserRotateShape() {
  if (!HasFlag(StateSettings, GameStateSettings::ShapeManualRotation)) return;
  RerurezedIrarov::PlaySound(gameObject(), "AudioFX/ButtonClick2", 0, 1);
  m_disableAutoRotation = true;
  RotateShape(60);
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
  if (m_pause) return;
  if (!HasFlag(StateSettings,
               clockwise ? GameStateSettings::AbleToRotateMapRight : GameStateSettings::AbleToRotateMapLeft))
    return;
  RerurezedIrarov::PlaySound(gameObject(), "AudioFX/ButtonClick3", 0, 0.3f);
  if (!m_activeShape || m_board->CanRotateBoard(*m_activeShape, clockwise ? 60 : -60))
    engine::StartSequence(gameObject(), RotateBoardSequence(clockwise));
  (clockwise ? OnMapRotateRight : OnMapRotateLeft).Invoke();
}

engine::Sequence GameController::RotateBoardSequence(bool clockwise) {
  co_await m_board->RotateBoard(clockwise, 0.2f);
  BestRotationForFallingShape(std::nullopt);
}

void GameController::DropDown() {
  if (m_pause || !HasFlag(StateSettings, GameStateSettings::AbleToDropShape) || !m_activeShape) return;
  m_dropShape = true;
  m_nextDownTime = static_cast<float>(Now());
  OnShapeDrop.Invoke();
}

void GameController::InvalidateGhost() {
  if (!m_activeShape) return;
  DestroyGhost();
  engine::GameObject* copy =
      engine::Instantiate(*m_activeShape->gameObject(), m_activeShape->transform().position(),
                          m_activeShape->transform().rotation());
  copy->name = "Ghost";
  m_ghostShape = copy->GetComponent<ElementContainer>();
  m_ghostShape->plume = nullptr;
  m_ghostShape->m_X = m_activeShape->m_X;
  m_ghostShape->m_Y = m_activeShape->m_Y;
  for (Element* e : copy->GetComponentsInChildren<Element>(true)) {
    if (auto* sr = e->gameObject()->GetComponent<engine::SpriteRenderer>()) {
      sr->sprite = m_ghostSprite;
      sr->sortingOrder = -1;  // under the falling piece where they overlap
    }
    for (const auto& child : e->gameObject()->children()) engine::Destroy(child.get());
  }
  PushShapeAsFarAsPossible(m_ghostShape, false);
}

void GameController::DestroyGhost() {
  if (!m_ghostShape) return;
  engine::Destroy(m_ghostShape->gameObject());
  m_ghostShape = nullptr;
}

void GameController::PushShapeAsFarAsPossible(ElementContainer* shape, bool collectLumps) {
  for (;;) {
    if (!m_board->CanMoveContainer(*shape, {0, 1})) break;
    if (shape->Coords().Y >= m_board->GameZoneSize()) break;
    shape->m_Y += 1;
    if (collectLumps) m_board->CollectLumps(*shape);
  }
  PlaceOnScreen(shape);
}

void GameController::BestRotationForFallingShape(const std::optional<std::vector<CellTransform>>& /*differsFrom*/) {
  // Automatic rotation chooses the best orientation of a falling piece; it arrives with the
  // rotation search. Until then pieces keep the orientation they were made with.
}

// ---- landing and level end ----

void GameController::SaveActiveShapeToBoard(bool canCollapseAndCompress) {
  if (!m_activeShape) return;
  std::vector<CellTransform> cells;
  for (const Element* e : m_activeShape->gameObject()->GetComponentsInChildren<Element>(true))
    if (e->ElementType == Element::TypeEnum::shape) cells.push_back(m_activeShape->GetCoordinates(*e));
  const int zone = m_board->GameZoneSize();
  const bool inside =
      std::all_of(cells.begin(), cells.end(), [zone](const CellTransform& c) { return c.GetCircleRadius() <= zone; });
  if (!inside && !LevelProgressManager::GameOverShown()) {
    LevelProgressManager::OnGameOverShown();
    m_dropShape = false;
    Show(m_outOfBorderPopup, true);
    m_pause = !m_pause;
    return;
  }
  m_activeShape->DestroyPlume();
  m_board->SaveToBoard(*m_activeShape, false);
  RerurezedIrarov::PlaySound(gameObject(), "AudioFX/ButtonClick2", 0, 0.3f);
  engine::Destroy(m_activeShape->gameObject());  // its elements now belong to the board
  if (!inside) {
    m_activeShape = nullptr;
    DestroyGhost();
    GameOver(false);
    return;
  }
  std::set<int> rings;
  for (const auto& c : cells) rings.insert(c.GetCircleRadius());
  std::vector<CellTransform> refresh;
  for (int r : rings)
    for (const auto& c : CellTransform().GetNeighboursAroundCurCellOnRadius(r)) refresh.push_back(c);
  m_board->UpdateSpriteForCells(refresh);
  m_activeShape = nullptr;
  m_disableAutoRotation = m_autoRotationDisabledInSettings;
  DestroyGhost();
  if (canCollapseAndCompress)
    CollapseAndCompress(true);
  else
    NextShape(false);
}

void GameController::CollapseAndCompress(bool nextShape) {
  engine::StartSequence(gameObject(), CollapseAndCompressSequence(nextShape));
}

engine::Sequence GameController::CollapseAndCompressSequence(bool nextShape) {
  // Circles and compression join here with the board's resolution; until then a landing only
  // asks for the next piece.
  if (nextShape) NextShape(false);
  co_return;
}

void GameController::GameOver(bool levelCompleted) {
  if (m_gameOver) return;
  m_gameOver = true;
  m_levelWon = levelCompleted;
  m_pause = !m_pause;
  engine::Ctx().log.Info(levelCompleted ? "Level completed" : "Level lost");
  if (m_levelCompletePopup) {
    Show(m_levelCompletePopup, true);
    if (auto* popup = m_levelCompletePopup->GetComponent<LevelCompletePopupLogic>(); popup && m_progressInfo)
      popup->OnLevelComplete(levelCompleted, *m_progressInfo, engine::Ctx().wallClock->NowTicks() - m_gameStartedTime,
                             leaderboardText);
  }
}

void GameController::ApplySupertool() {
  // Super tools (the bomb) come with their own turn; a plain shape never gets here.
}

// ---- presentation ----

void GameController::SwitchBackground() {
  using Assets::Scripts::Level::SkinType;
  LevelProvider::UpdateCurrentLevel([](LevelDescription& level) {
    level.Skin = static_cast<SkinType>((static_cast<int>(level.Skin) + 1) % 4);
  });
  SceneNavigator::ReloadScene();
}
