// The main screen's script: signs in to the game services, reports the start-up events, quits on
// a double back key and leads to play and to the settings.
#pragma once
#include "engine/object.h"
#include "services/double_key_down_helper.h"

class LogicHolder : public engine::Component {
 public:
  ENGINE_COMPONENT(LogicHolder)
  // 1 when absent: the game has not been opened before.
  static constexpr const char* _firstOpenKey = "firstAppOpenKey";
  static constexpr float BackKeyWindow = 0.5f;

  void Start() override;
  void Update() override;

  // The play button.
  void ChooseLevel();
  // The settings button.
  void Settings();

 private:
  static void InitGameServices();
  // FirstOpen once per installation, SessionsStart on every start of the screen.
  static void Report();

  DoubleKeyDownHelper doubleKeyHelper{engine::Key::Escape, BackKeyWindow};
};
