// Screen fitting, parallax and the rotation control.
#include "presentation/screen_fitting.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/context.h"
#include "engine/scene.h"

float EngineHelper::UnitSize(const engine::Camera& camera) {
  const int half = engine::Ctx().screen.height / 2;
  return camera.orthographicSize != 0 ? static_cast<float>(half) / camera.orthographicSize : 0.0f;
}

float FullscreenScript::FitScale(float cameraSize, float aspect, engine::Vector2 spriteSize) {
  const float h = 2 * cameraSize, w = h * aspect;
  if (spriteSize.x <= 0 || spriteSize.y <= 0) return 1;
  // The longer side decides; on a screen squarer than the picture (a 3:4 tablet, a square
  // window) the other side would fall short and show bare edges, so it may ask for more.
  const float longer = w >= h ? w / spriteSize.x : h / spriteSize.y;
  const float other = w >= h ? h / spriteSize.y : w / spriteSize.x;
  return std::max(longer, other);
}

void FullscreenScript::Update() {
  engine::Scene* scene = engine::Ctx().scenes.Current();
  if (scene && scene->mainCamera && scene->mainCamera->orthographicSize != lastOrto) Invalidate();
}

void FullscreenScript::Invalidate() {
  engine::Scene* scene = engine::Ctx().scenes.Current();
  engine::Camera* camera = scene ? scene->mainCamera : nullptr;
  auto* renderer = gameObject()->GetComponent<engine::SpriteRenderer>();
  if (!camera || !renderer || !renderer->sprite) return;
  const float s = FitScale(camera->orthographicSize, camera->aspect(), renderer->sprite->size);
  engine::Ctx().log.Info("Camera orthographicSize - " + std::to_string(camera->orthographicSize));
  engine::Ctx().log.Info("Scale - " + std::to_string(s));
  // Centred on the camera: this game's camera sits above the board's centre, not at the origin.
  // The background keeps its depth, so it stays behind everything else.
  const engine::Vector3 c = camera->transform().position();
  transform().SetPosition({c.x, c.y, transform().position().z});
  transform().localScale = {s, s, 0};
  lastOrto = camera->orthographicSize;
}

void ParallaxBackground::Update() {
  offset += speed * engine::Ctx().clock.DeltaTime();
  for (Layer& l : layers) {
    if (!l.object || l.wrap <= 0) continue;
    const float y = std::fmod(offset * l.factor, l.wrap);
    l.object->transform().localPosition.y = y < 0 ? y + l.wrap : y;
  }
}

void ParallaxSpeedController::Start() {
  if (!parallax) parallax = gameObject()->GetComponent<ParallaxBackground>();
}

void ParallaxSpeedController::Update() {
  if (!parallax || !scrollRectVelocityY || !cameraObject) return;
  const float unit = EngineHelper::UnitSize(*cameraObject);
  parallax->speed = unit != 0 ? 2 * scrollRectVelocityY() / unit : 0.0f;
}

void RotateAround::RotateAroundBoardCenter() {
  if (!board_center || !rotate_this) return;
  rotate_this->transform().RotateAround(board_center->transform().position(), 60);
}
