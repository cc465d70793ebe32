// The level-select screen's script (back key, tutorial button, the one-time energy introduction)
// and the tap area on another screen that opens the map.
#pragma once
#include "engine/math.h"
#include "engine/object.h"

class LevelSelectLogic : public engine::Component {
 public:
  ENGINE_COMPONENT(LevelSelectLogic)
  engine::GameObject* m_showEnergyPopup = nullptr;

  void Start() override;
  void Update() override;
  void HideEnergyPopup();
  void openTutorialLevel();
  void openMainScreen();
  void ShowExtraEnergyPopup() {}
};

// A circular hit area in the world: a touch that begins inside it opens the level map.
class OpenLevels : public engine::Component {
 public:
  ENGINE_COMPONENT(OpenLevels)
  struct CircleCollider {
    engine::Vector2 offset;  // from the object's position, world units
    float radius = 1;
  };
  void SetCollider(CircleCollider c) { boxCollider = c; }
  void Update() override;

 private:
  CircleCollider boxCollider;
};
