// A bot that plays a level through the player's own actions: for each new piece it searches the
// board angles, columns and orientations, simulates the landing on the board's cells (fill, count
// completed rings, penalise holes and height), then turns the board, turns and moves the piece and
// drops it, one action per frame. It uses the bomb when no landing keeps the piece in the zone.
// On a guided level it answers the welcome popup and takes the one action the guide allows.
// The simulator and the game's --autoplay flag share it.
// Without a skill it plays as fast and as well as it can; a skill makes it play like a person: it
// reacts late to a new piece, waits between taps, searches fewer board turns and columns, now and
// then takes a worse landing, and sometimes turns the board last. Its own seeded random source
// decides those, so a game's pieces stay the same whatever the skill.
#pragma once
#include <cstdint>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

#include "board/cell_transform.h"
#include "engine/object.h"

class GameController;
class BombsLeftToUse;
class ElementContainer;

struct BotSkill {
  int reactionFrames = 0;   // from a new piece to the first action (varies by up to half again)
  int actionFrames = 0;     // between two actions (varies likewise)
  int maxBoardTurns = 3;    // board turns looked at each way
  int maxColumnSteps = 11;  // columns looked at each way from where the piece stands
  double mistakeRate = 0;   // chance that a piece goes to a worse landing than the best found
  double mistakeBand = 0;   // such a landing is one of this share of the safe landings, the best left out
  double lateTurnRate = 0;  // chance that the board turn comes after the piece's moves
  int lateTurnFrames = 0;   // how long such a late turn waits after the moves

  // "novice", "casual" or "expert"; nothing for another name.
  static std::optional<BotSkill> Named(std::string_view name);
  bool Humble() const { return reactionFrames > 0 || actionFrames > 0 || mistakeRate > 0 || lateTurnRate > 0; }
};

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
  Autoplayer(GameController& controller, BombsLeftToUse* bombs, const BotSkill& skill, uint64_t seed)
      : m_controller(controller), m_bombs(bombs), m_skill(skill), m_rng(seed) {}

  // Call once per frame before the frame runs.
  void Step();

  // The best landing of the falling piece on the present board (exposed for tests and benchmarks).
  Plan Choose() const;
  // Every landing the skill's search looks at, best first.
  std::vector<Plan> Candidates() const;

  const BotSkill& Skill() const { return m_skill; }
  int mistakes = 0;   // pieces sent to a worse landing than the best found
  int lateTurns = 0;  // pieces whose board turn came after their moves

  int bombsPressed = 0;

 private:
  void Replan();
  // A guided level allows one kind of action at a time: the bot takes whichever is allowed.
  void GuidedStep();
  Plan Search(std::vector<Plan>* all) const;
  // Frames to wait: `frames` give or take up to a half.
  int Jitter(int frames);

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
  BotSkill m_skill;
  std::mt19937_64 m_rng{0};
  int m_wait = 0;          // frames before the next action
  bool m_lateTurn = false;  // this piece's board turn waits for its moves
  bool m_movesDone = false;
};

// One frame of a player who only drops: answers the one-time hints and lets each piece fall where
// it stands.
void DropOnlyStep(GameController& c);
