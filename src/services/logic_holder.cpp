// The main screen: start-up reports, back-key quit, navigation.
#include "services/logic_holder.h"

#include "engine/context.h"
#include "services/scene_navigator.h"
#include "services/analytics_manager.h"
#include "services/social_wrapper.h"

using Assets::Scripts::AnalyticsManager;

void LogicHolder::Start() {
  InitGameServices();
  Report();
}

void LogicHolder::Update() {
  if (doubleKeyHelper.IsDoubleKey()) engine::Ctx().services.platform->Quit();
}

void LogicHolder::ChooseLevel() {
  // The level map is the way into play once it exists; until then play starts straight away.
  if (engine::Ctx().scenes.IsRegistered(SceneNavigator::LevelSelectScene))
    SceneNavigator::GoToLevelSelect();
  else
    SceneNavigator::ToGame();
}

void LogicHolder::Settings() { SceneNavigator::ToSettings(); }

void LogicHolder::InitGameServices() {
  // Asked on every visit of the main screen, so a failed sign-in is tried again next time.
  Assets::Scripts::SocialWrapper::Init();
}

void LogicHolder::Report() {
  auto& store = *engine::Ctx().store;
  if (store.GetInt(_firstOpenKey, 1) > 0) {
    AnalyticsManager::ReportEvent(AnalyticsManager::EventTypes::FirstOpen);
    store.SetInt(_firstOpenKey, 0);
    store.Save();
  }
  AnalyticsManager::ReportEvent(AnalyticsManager::EventTypes::SessionsStart);
}
