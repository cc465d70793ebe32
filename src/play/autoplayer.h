// A bot that plays a level through the player's own actions: for each new piece it searches the
// board angles, columns and orientations, simulates the landing on the board's cells (fill, count
// completed rings, penalise holes and height), then turns the board, turns and moves the piece and
// drops it, one action per frame. It uses the bomb when no landing keeps the piece in the zone.
// On a guided level it answers the welcome popup and takes the one action the guide allows.
// The simulator and the game's --autoplay flag share it.
#pragma once
#include <cstdint>
#include <vector>

#include "board/cell_transform.h"
#include "engine/object.h"

class GameController;
class BombsLeftToUse;
class ElementContainer;

class Autoplayer {
 public:
  // A landing the bot may choose: clockwise board turns (-2 .. 3), the piece's deltas after its
  // turns, and the column to fall in.
  struct Plan {
    int boardTurns = 0;
    std::vector<CellTransform> deltas;
    int column = 0;
    double score = -1e18;
    bool safe = false;  // lands inside the zone without passing it
    int circles = 0;
    int highestRing = 0;
  };

  Autoplayer(GameController& controller, BombsLeftToUse* bombs) : m_controller(controller), m_bombs(bombs) {}

  // Call once per frame before the frame runs.
  void Step();

  // The best landing of the falling piece on the present board (exposed for tests and benchmarks).
  Plan Choose() const;

  int bombsPressed = 0;

 private:
  void Replan();
  bool ClickIfShown(engine::GameObject* popup, const char* button);
  // A guided level allows one kind of action at a time: the bot takes whichever is allowed.
  void GuidedStep();

  GameController& m_controller;
  BombsLeftToUse* m_bombs;
  engine::Ref<engine::GameObject> m_planned;  // the piece the plan is for
  Plan m_plan;
  int m_targetAngle = 0;
  int m_refusals = 0;
  bool m_dropped = false;
  int m_guidedWait = 0;
  bool m_lookedForStartPopup = false;
  engine::Ref<engine::GameObject> m_startPopup;  // a guided level's welcome popup
};
