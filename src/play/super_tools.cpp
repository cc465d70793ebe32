// The bomb's blast and its explosion, and the builder's target choice.
#include "play/super_tools.h"

#include <algorithm>
#include <stdexcept>

#include "board/board.h"
#include "engine/context.h"
#include "presentation/animator.h"
#include "presentation/effects.h"
#include "presentation/rerurezed_irarov.h"

namespace {
// Works out which cells a super tool affects and, for the bomb, plays the explosion around the
// change to the board. The blast grows ring by ring from the bomb's cell, becomes a list of
// removals, and is applied in the middle of the timed sequence, between the start of the animation
// and the hiding of the sprites. The builder only records its targets. This helper keeps the cell
// lists free of duplicates and in order of discovery.
void AddOnce(std::vector<CellTransform>& list, CellTransform c) {
  if (std::find(list.begin(), list.end(), c) == list.end()) list.push_back(c);
}
}  // namespace

std::vector<BoardChange> SuperToolBomb::BlastChanges(const Board& board) const {
  const CellTransform c = Coords();
  std::vector<CellTransform> blast{c};
  // While ring r is worked out, blast holds only cells nearer the bomb, so a cell joins only if a
  // reached cell one ring further in touches it. With the bomb on (0,-3) and an extension on
  // (0,-2), the cell (0,-1) is spared: its one neighbour on ring 1 is that extension.
  for (int r = 1; r <= BOMB_EXPLOSION_RADIUS; ++r) {
    std::vector<CellTransform> candidates;
    for (const CellTransform& b : blast)
      for (const CellTransform& n : b.GetNeighbours())
        if (!board.IsOccupiedByElementOfType(n, {Element::TypeEnum::core, Element::TypeEnum::extension}))
          AddOnce(candidates, n);
    const auto& ring = c.GetNeighboursAroundCurCellOnRadius(r);
    for (const CellTransform& n : candidates)
      if (std::find(ring.begin(), ring.end(), n) != ring.end()) blast.push_back(n);
  }
  std::vector<CellTransform> unique;
  for (const CellTransform& b : blast) AddOnce(unique, b);
  std::vector<BoardChange> changes;
  for (const CellTransform& b : unique) changes.push_back({b, BoardChange::Type::Remove});
  return changes;
}

void SuperToolBomb::ApplySuperEffect(Board& board) {
  for (const BoardChange& change : BlastChanges(board)) board.ApplyChange(change);
}

engine::Sequence SuperToolBomb::ApplyEffectsInSequence(Board& board) {
  Animator* animator = gameObject()->GetComponentInChildren<Animator>(true);
  if (animator) {
    // This must come before Play, which takes the current scale and position as its base; a
    // half-finished entrance would otherwise become the explosion's normal size.
    animator->Complete();  // a bomb dropped at once may still be coming in
    animator->runtimeAnimatorController = anim::ControllerLibrary::Load(Effects::BombExplosionPath());
    animator->Play(Effects::EntryState);
  }
  if (!animator || !animator->IsPlaying()) {
    // Without its animation the bomb still shows that it goes off: it swells and glows.
    for (auto* r : gameObject()->GetComponentsInChildren<engine::SpriteRenderer>(true)) r->color = {1.0f, 0.85f, 0.4f, 1};
    transform().localScale = transform().localScale * 1.6f;
  }
  RerurezedIrarov::PlaySound(gameObject(), "AudioFX/CircleExplosion", 0.3f, 0.7f);
  co_await engine::WaitSeconds(0.5);
  ApplySuperEffect(board);
  // The object is hidden, not destroyed, because the sequence still runs on it for another 1.2
  // seconds.
  for (auto* r : gameObject()->GetComponentsInChildren<engine::SpriteRenderer>(true)) r->color = r->color.WithAlpha(0);
  co_await engine::WaitSeconds(1.2);
}

void SuperToolBuilder::ApplySuperEffect(Board& board) {
  const CellTransform c = Coords();
  // Starts the list afresh, so targets of an earlier call do not pile up. Two free rings give 1 +
  // 6 + 12 = 19 cells, less one for each shape cell in them.
  targets = {c};
  for (int r = 1; r <= BUILDER_EFFECT_RADIUS; ++r)
    for (const CellTransform& n : c.GetNeighboursAroundCurCellOnRadius(r))
      if (!board.OccupiedByShape(n)) targets.push_back(n);
}

engine::Sequence SuperToolBuilder::ApplyEffectsInSequence(Board&) {
  // Without a co_await this is an ordinary function, so the exception leaves the call itself, not
  // a later step of the sequence.
  throw std::logic_error("Super Tool Builder: the effect sequence is not implemented");
}
