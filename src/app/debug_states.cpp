// Staged game-scene states for screenshots and frame timing.
#include "app/debug_states.h"

#include <algorithm>
#include <vector>

#include "board/board.h"
#include "engine/context.h"
#include "play/game_controller.h"
#include "play/spawner.h"
#include "presentation/effects.h"
#include "services/social_wrapper.h"

namespace app {

namespace {

const std::vector<std::string>& Names() {
  static const std::vector<std::string> names{"boom",  "combo", "won",   "lost",   "busy",
                                              "paused", "video", "plume", "offer", "endless"};
  return names;
}

class DebugStateDriver : public engine::Component {
 public:
  ENGINE_COMPONENT(DebugStateDriver)
  std::string state;
  GameController* controller = nullptr;
  Board* board = nullptr;
  Spawner* spawner = nullptr;
  int frame = 0;

  void Update() override {
    ++frame;
    if (!controller || !board || !spawner || !controller->m_progressInfo) return;
    if (frame == 3) Stage();
    if (state == "busy" && frame > 3 && frame % 30 == 0) BoomWave();
  }

 private:
  // Fills the zone's rings from `fromRing` outwards with shapes, leaving every `gap`-th cell of a
  // ring empty so no circle is complete.
  void Fill(int fromRing, int toRing, int gap) {
    std::vector<CellTransform> placed;
    for (int r = fromRing; r <= toRing; ++r) {
      const auto& ring = CellTransform::Zero().GetNeighboursAroundCurCellOnRadius(r);
      for (size_t i = 0; i < ring.size(); ++i) {
        if (gap > 0 && i % static_cast<size_t>(gap) == static_cast<size_t>(r % gap)) continue;
        if (board->GetCellElement(ring[i])) continue;
        if (Element* e = spawner->GenerateShapeElement(ring[i].X, ring[i].Y)) {
          board->SaveToBoard(*e, 0, 0, true, true);
          placed.push_back(ring[i]);
        }
      }
    }
    board->UpdateSpriteForCells(placed);
  }

  void Score(int circles, int lumps) {
    auto& p = *controller->m_progressInfo;
    p.NewUserActionResult();
    for (int c = 0; c < circles; ++c) p.CleanedCircle(3 + c, 6 * (3 + c), c == 0 ? lumps : 0);
    p.FinishUserActionResult();
  }

  void BoomWave() {
    std::vector<CellTransform> shapes;
    for (auto& [cell, slot] : board->GetElementsOfType(Element::TypeEnum::shape)) shapes.push_back(cell);
    if (shapes.empty()) return;
    std::vector<CellTransform> wave;
    for (size_t i = static_cast<size_t>(frame / 30) % 7; i < shapes.size(); i += 7) wave.push_back(shapes[i]);
    Effects::LaunchBoomAnimation(wave, *board, controller->m_boomTemplate, true);
    waves_.push_back(wave);
    if (waves_.size() > 1) {
      Effects::EnableSpriteRenderers(waves_.front(), *board);
      waves_.erase(waves_.begin());
    }
  }

  void Stage() {
    const int zone = board->GameZoneSize();
    if (state == "boom") {
      Fill(1, std::min(zone, 4), 5);
      Fill(3, 3, 0);
      Effects::LaunchBoomAnimation(CellTransform::Zero().GetNeighboursAroundCurCellOnRadius(3), *board,
                                   controller->m_boomTemplate, true);
    } else if (state == "combo") {
      Fill(1, std::min(zone, 3), 4);
      Score(2, 3);
    } else if (state == "won" || state == "lost") {
      Fill(1, zone - 2, 3);
      for (int i = 0; i < 6; ++i) Score(1 + i % 2, i % 3);
      // A player who came through the main screen is signed in to the leaderboards.
      Assets::Scripts::SocialWrapper::Init();
      controller->GameOver(state == "won");
    } else if (state == "busy") {
      Fill(1, zone, 9);
    } else if (state == "paused") {
      Fill(1, std::min(zone, 3), 4);
      controller->SwitchPause(true);
    } else if (state == "offer") {
      // The offer of a bomb for a video, as it comes up when no bomb is left.
      Fill(1, std::min(zone, 3), 4);
      if (controller->m_rewardedVideoPopup) controller->m_rewardedVideoPopup->SetActive(true);
      controller->m_pause = true;
    } else if (state == "plume") {
      // The first piece dropped: a screenshot some 15 frames on catches it mid-fall, trail and all.
      Fill(1, std::min(zone, 3), 4);
      controller->DropDown();
    } else if (state == "video") {
      // The energy offer's video, as the play screen's energy popup starts it.
      Fill(1, std::min(zone, 3), 4);
      controller->RewardedVideoEnergy();
    }
  }

  std::vector<std::vector<CellTransform>> waves_;
};

}  // namespace

bool IsMapDebugState(const std::string& name) { return name == "endless"; }

bool IsDebugState(const std::string& name) {
  return std::find(Names().begin(), Names().end(), name) != Names().end();
}

void AddDebugState(engine::Scene& scene, const scenes::GameSceneParts& parts, const std::string& state) {
  if (IsMapDebugState(state)) return;
  auto* driver = scene.CreateObject("DebugState")->AddComponent<DebugStateDriver>();
  driver->state = state;
  driver->controller = parts.controller;
  driver->board = parts.board;
  driver->spawner = parts.spawner;
}

}  // namespace app
