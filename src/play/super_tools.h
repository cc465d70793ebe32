// Super tools: falling pieces that act on the board instead of joining it. The bomb blows up the
// cells around its resting place; the builder picks its target cells and does nothing yet.
#pragma once
#include <string>
#include <vector>

#include "board/element.h"
#include "engine/sequence.h"

class Board;

class SuperToolBase : public ElementContainer {
 public:
  bool IsSuperTool() const override { return true; }
  virtual std::string Name() const = 0;
  // The tool's change to the board.
  virtual void ApplySuperEffect(Board& board) = 0;
  // The tool's animation with its effect.
  virtual engine::Sequence ApplyEffectsInSequence(Board& board) = 0;
};

class SuperToolBomb : public SuperToolBase {
 public:
  ENGINE_COMPONENT(SuperToolBomb)
  static constexpr int BOMB_EXPLOSION_RADIUS = 2;

  std::string Name() const override { return "Bomb super tool"; }
  void ApplySuperEffect(Board& board) override;
  engine::Sequence ApplyEffectsInSequence(Board& board) override;
  // The cells the blast reaches from the bomb's cell: through free cells, stopped by the core and
  // the extensions.
  std::vector<BoardChange> BlastChanges(const Board& board) const;
};

class SuperToolBuilder : public SuperToolBase {
 public:
  ENGINE_COMPONENT(SuperToolBuilder)
  static constexpr int BUILDER_EFFECT_RADIUS = 2;

  std::string Name() const override { return "Super Tool Builder"; }
  // Picks the target cells (its own cell and the cells of rings 1 and 2 around it without a shape
  // element) and leaves the board as it is: what a builder builds is not decided yet.
  void ApplySuperEffect(Board& board) override;
  // Not implemented: raises std::logic_error. Nothing creates a builder.
  engine::Sequence ApplyEffectsInSequence(Board& board) override;

  std::vector<CellTransform> targets;  // the cells chosen by the last ApplySuperEffect
};
