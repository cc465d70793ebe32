// The game's effect animations: the boom per ring colour (full and short), the appearance of a
// new core extension and of a falling piece, and the bomb's blast. Brightness swings stay small: booms of a game-over
// wave follow each other 0.3 s apart, so none of them may read as a strobe.
#include <string>

#include "presentation/animator.h"
#include "presentation/art_catalog.h"

namespace anim {

namespace {

using P = Track::Property;

Track T(P property, std::vector<Track::Key> keys) { return Track{property, std::move(keys)}; }

engine::Color Lighter(engine::Color c, float k) {
  return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a};
}

AnimatorController Boom(int k, bool shortVariant) {
  const engine::Color ring = art::RingColor(k);
  AnimatorController c;
  c.path = shortVariant ? "Effects/VFX_Boom_Short_" + std::to_string(k) + "_Controller"
                        : "Effects/VFX_Boom_" + std::to_string(k) + "_Controller";
  State s;
  s.useTint = true;
  s.tint = ring;
  s.endMethod = "DestroyAnimationAndInvalidate";
  if (shortVariant) {
    s.duration = 0.38f;
    s.tracks = {T(P::Scale, {{0, 1.0f}, {0.08f, 1.08f}, {0.38f, 0.15f}}),
                T(P::Alpha, {{0, 1}, {0.2f, 0.85f}, {0.38f, 0}}),
                T(P::TintToWhite, {{0, 0}, {0.06f, 0.3f}, {0.25f, 0}})};
    s.layers = {{"Effects/flash", Lighter(ring, 0.4f).WithAlpha(0.7f),
                 {T(P::Alpha, {{0, 0}, {0.05f, 1}, {0.35f, 0}}), T(P::Scale, {{0, 0.7f}, {0.35f, 1.35f}})}}};
    s.bursts = {{"Effects/shard", 3, 90, 0, 1.4f, 2.8f, 0.45f, 0.32f, 0.06f, 240, 0, Lighter(ring, 0.3f)}};
  } else {
    s.duration = 0.55f;
    s.tracks = {T(P::Scale, {{0, 1.0f}, {0.12f, 1.14f}, {0.55f, 0.1f}}),
                T(P::Alpha, {{0, 1}, {0.3f, 0.9f}, {0.55f, 0}}),
                T(P::TintToWhite, {{0, 0}, {0.08f, 0.35f}, {0.3f, 0}}),
                T(P::Rotation, {{0, 0}, {0.55f, 25}})};
    s.layers = {{"Effects/flash", Lighter(ring, 0.5f).WithAlpha(0.75f),
                 {T(P::Alpha, {{0, 0}, {0.06f, 1}, {0.5f, 0}}), T(P::Scale, {{0, 0.8f}, {0.5f, 1.7f}})}}};
    s.bursts = {{"Effects/shard", 5, 110, 0, 2.0f, 4.5f, 0.7f, 0.4f, 0.06f, 300, 1.5f, Lighter(ring, 0.25f)},
                {"Effects/shard", 2, 360, 0, 0.6f, 1.4f, 0.5f, 0.22f, 0.04f, 120, 0, engine::Color::White().WithAlpha(0.8f), 0.05f}};
  }
  c.states["Entry"] = std::move(s);
  return c;
}

// For reduced motion: the piece fades and shrinks a little in its own colour; no flash, no
// shards, no swing to white.
AnimatorController CalmBoom(int k) {
  AnimatorController c;
  c.path = "Effects/VFX_Boom_Calm_" + std::to_string(k) + "_Controller";
  State s;
  s.useTint = true;
  s.tint = art::RingColor(k);
  s.endMethod = "DestroyAnimationAndInvalidate";
  s.duration = 0.3f;
  s.tracks = {T(P::Scale, {{0, 1.0f}, {0.3f, 0.7f}}), T(P::Alpha, {{0, 1}, {0.3f, 0}})};
  c.states["Entry"] = std::move(s);
  return c;
}

// The bomb's blast for reduced motion: a short fade of the bomb, no flash over the board.
AnimatorController CalmBombExplosion() {
  AnimatorController c;
  c.path = "Effects/VFX_Bomb_Explosion_Calm";
  State s;
  s.duration = 0.9f;  // as long as the full blast: the bomb's timing is the game's, not the art's
  s.tracks = {T(P::Scale, {{0, 1}, {0.9f, 1.2f}}), T(P::Alpha, {{0, 1}, {0.5f, 0.6f}, {0.9f, 0}})};
  c.states["Entry"] = std::move(s);
  return c;
}

AnimatorController NewMapElement() {
  AnimatorController c;
  c.path = "Effects/VFX_New_Map_Element_Controller";
  State s;
  s.duration = 0.45f;
  s.endMethod = "DestroyAnimationAndInvalidate";
  s.tracks = {T(P::Scale, {{0, 0.15f}, {0.25f, 1.12f}, {0.45f, 1.0f}}), T(P::Alpha, {{0, 0}, {0.18f, 1}}),
              T(P::TintToWhite, {{0, 0.6f}, {0.35f, 0}})};
  s.layers = {{"Effects/flash", engine::Color::White().WithAlpha(0.55f),
               {T(P::Alpha, {{0, 0}, {0.12f, 1}, {0.45f, 0}}), T(P::Scale, {{0, 0.5f}, {0.45f, 1.5f}})}}};
  c.states["Entry"] = std::move(s);
  return c;
}

// A falling piece comes in: each cell grows out of a soft flash and settles.
AnimatorController ShapeAppear() {
  AnimatorController c;
  c.path = "Effects/VFX_Shape_Appear_Controller";
  State s;
  s.duration = 0.3f;
  s.endMethod = "AppearEnded";
  s.tracks = {T(P::Scale, {{0, 0.4f}, {0.2f, 1.08f}, {0.3f, 1.0f}}), T(P::Alpha, {{0, 0}, {0.14f, 1}}),
              T(P::TintToWhite, {{0, 0.55f}, {0.26f, 0}})};
  s.layers = {{"Effects/flash", engine::Color::White().WithAlpha(0.35f),
               {T(P::Alpha, {{0, 0}, {0.08f, 1}, {0.3f, 0}}), T(P::Scale, {{0, 0.6f}, {0.3f, 1.2f}})}}};
  c.states["Entry"] = std::move(s);
  return c;
}

// For reduced motion: the piece fades in where it is.
AnimatorController CalmShapeAppear() {
  AnimatorController c;
  c.path = "Effects/VFX_Shape_Appear_Calm_Controller";
  State s;
  s.duration = 0.25f;
  s.endMethod = "AppearEnded";
  s.tracks = {T(P::Alpha, {{0, 0}, {0.25f, 1}})};
  c.states["Entry"] = std::move(s);
  return c;
}

AnimatorController BombExplosion() {
  AnimatorController c;
  c.path = "Effects/VFX_Bomb_Explosion";
  const engine::Color fire = engine::Color::Hex(0xffb347);
  State s;
  s.duration = 0.9f;
  s.tracks = {T(P::Scale, {{0, 1}, {0.15f, 0.85f}, {0.35f, 1.7f}, {0.9f, 2.4f}}), T(P::Alpha, {{0, 1}, {0.35f, 1}, {0.9f, 0}}),
              T(P::TintToWhite, {{0, 0}, {0.3f, 0.45f}, {0.9f, 0.1f}})};
  s.layers = {{"Effects/flash", fire.WithAlpha(0.8f),
               {T(P::Alpha, {{0, 0}, {0.3f, 0}, {0.38f, 1}, {0.9f, 0}}), T(P::Scale, {{0, 0.5f}, {0.3f, 0.6f}, {0.9f, 4.0f}})}}};
  s.bursts = {{"Effects/shard", 14, 360, 0, 3.0f, 7.0f, 0.8f, 0.5f, 0.08f, 360, 2.0f, fire, 0.3f},
              {"Effects/shard", 8, 360, 15, 1.0f, 2.5f, 0.9f, 0.3f, 0.05f, 180, 0, engine::Color::White().WithAlpha(0.9f), 0.32f}};
  c.states["Entry"] = std::move(s);
  return c;
}

}  // namespace

void RegisterGameControllers(std::map<std::string, AnimatorController>& into) {
  auto add = [&](AnimatorController c) {
    std::string path = c.path;
    into[path] = std::move(c);
  };
  for (int k = 0; k < 5; ++k) {
    add(Boom(k, false));
    add(Boom(k, true));
    add(CalmBoom(k));
  }
  add(CalmBombExplosion());
  add(NewMapElement());
  add(ShapeAppear());
  add(CalmShapeAppear());
  add(BombExplosion());
}

}  // namespace anim
