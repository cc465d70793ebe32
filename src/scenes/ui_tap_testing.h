// For tests: a finger put down and lifted on the middle of a UI element, one frame each, as a
// player's tap reaches the game through the engine's input.
#pragma once
#include "engine/context.h"
#include "engine/engine.h"
#include "engine/ui.h"

inline void TapCentreOf(const engine::GameObject& o) {
  engine::Input& input = engine::Ctx().input;
  const engine::Vector2 p = engine::UiSystem::Rect(o).Center();
  input.SetTouches({{.fingerId = 1, .phase = engine::TouchPhase::Began, .position = p}});
  engine::Engine::RunFrame();
  input.SetTouches({{.fingerId = 1, .phase = engine::TouchPhase::Ended, .position = p}});
  engine::Engine::RunFrame();
  input.SetTouches({});
}
