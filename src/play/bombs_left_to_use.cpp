// The bomb button and its rewarded-video offer.
#include "play/bombs_left_to_use.h"

#include "engine/context.h"
#include "play/game_controller.h"
#include "play/super_tools.h"
#include "services/analytics_manager.h"

using Assets::Scripts::AnalyticsManager;

namespace {
const char* ResultName(engine::ShowResult r) { return engine::ShowResultName(r); }
}  // namespace

// The last image found under the button is taken as the video icon, so adding an image after it in
// the hierarchy changes which one AdjustUI switches.
void BombsLeftToUse::Start() {
  m_skipLeftText = gameObject()->GetComponentInChildren<engine::UiText>(false);
  const auto images = gameObject()->GetComponentsInChildren<engine::UiImage>(true);
  m_rewardedVideoIcon = images.empty() ? nullptr : images.back();
}

void BombsLeftToUse::Update() {
  // The controller makes its progress object in its own Start, which may come after this one, so
  // the subscription is tried again on later frames until the object exists. The inited flag then
  // keeps a second handler from being added.
  if (inited || !m_controller || !m_controller->m_progressInfo) return;
  progressInfo = m_controller->m_progressInfo;
  // The progress object is shared with the controller and may outlive this button, so the handler
  // tests the reference before it touches the component.
  engine::Ref<engine::GameObject> self(gameObject());
  progressInfo->OnShapeSkipped.Subscribe([this, self](const GameProgressInfo&) {
    if (self) Progress_OnShapeSkipped();
  });
  inited = true;
  AdjustUI();
}

void BombsLeftToUse::UseBomb() {
  // The scope opens before the checks below, so a refused press is journalled as well. NewBomb
  // opens a scope of its own inside this one and adds no second entry.
  GameController::ActionScope scope(m_controller, JournalAction::Bomb);
  if (!m_controller || !progressInfo || m_controller->m_pause) return;
  // While a bomb is falling, another press must not spend a second one.
  if (dynamic_cast<SuperToolBomb*>(m_controller->m_activeShape)) return;
  if (progressInfo->BombsCanUse() > 0) {
    if (!m_controller->m_activeShape) return;
    m_controller->NewBomb();
    // Spent only when a bomb really replaced the shape: a bomb refused by the flags of the moment
    // stays the player's.
    if (dynamic_cast<SuperToolBomb*>(m_controller->m_activeShape)) progressInfo->UseBomb();
    AdjustUI();
  } else if (!alreadyViewedAd && RewardedAdReady()) {
    // Whether the video was ready comes from outside the run: the journal keeps it.
    m_controller->JournalOutcome(JournalAction::RewardOffered);
    // The game is running here, since a paused one has returned above, so this toggle pauses it.
    // onRewardedVideoShown toggles it back.
    m_controller->SwitchPause(false);
    ShowRewardedVideoOfferPopup();
  }
}

void BombsLeftToUse::AdjustUI() {
  if (!progressInfo) return;
  // With no bombs left and a video ready the icon replaces the number. Once the video has been
  // watched, or when none is ready, the button shows the count, even at 0.
  const bool offer = progressInfo->BombsCanUse() == 0 && !alreadyViewedAd && RewardedAdReady();
  if (offer) {
    if (m_rewardedVideoIcon) m_rewardedVideoIcon->gameObject()->SetActive(true);
    if (m_skipLeftText) m_skipLeftText->gameObject()->SetActive(false);
    return;
  }
  if (m_skipLeftText) {
    m_skipLeftText->text = std::to_string(progressInfo->BombsCanUse());
    m_skipLeftText->gameObject()->SetActive(true);
  }
  if (m_rewardedVideoIcon) m_rewardedVideoIcon->gameObject()->SetActive(false);
}

bool BombsLeftToUse::RewardedAdReady() const {
  // A replay answers from the journal, because the ad service of the moment could send the run
  // down the other branch.
  if (ForcedAdReady) return *ForcedAdReady;
  return engine::Ctx().services.ads->IsReady(Placement);
}

void BombsLeftToUse::ShowRewardedVideoOfferPopup() {
  if (m_controller && m_controller->m_rewardedVideoPopup) m_controller->m_rewardedVideoPopup->SetActive(true);
}

void BombsLeftToUse::ShowAd() {
  using P = AnalyticsManager::ParameterType;
  // Readiness is read once and carried into the callback. A request that was not ready reports its
  // failure here, and the callback then knows not to report it again.
  const bool ready = RewardedAdReady();
  if (ready)
    AnalyticsManager::ReportEvent(AnalyticsManager::EventTypes::AdStart, {{P::Source, "bomb"}});
  else
    AnalyticsManager::ReportEvent(AnalyticsManager::EventTypes::AdFail, {{P::Source, "bomb"}, {P::Error, "Ad not ready"}});
  engine::Ref<engine::GameObject> self(gameObject());
  engine::Ctx().services.ads->Show(Placement, [this, self, ready](engine::ShowResult r) {
    if (self) onRewardedVideoShown(r, !ready);
  });
}

// Declining counts as a failed video: the offer closes, the failure is reported and the game
// resumes without a bomb.
void BombsLeftToUse::JustResume() { onRewardedVideoShown(engine::ShowResult::Failed); }

void BombsLeftToUse::onRewardedVideoShown(engine::ShowResult result) { onRewardedVideoShown(result, false); }

void BombsLeftToUse::onRewardedVideoShown(engine::ShowResult result, bool notReadyReported) {
  // A request already reported as not ready earns no bomb, whatever result comes back.
  const bool finished = result == engine::ShowResult::Finished && !notReadyReported;
  // The video's outcome comes from outside the run: the journal keeps it.
  GameController::ActionScope scope(m_controller, finished ? JournalAction::VideoFinished : JournalAction::VideoSkipped);
  using P = AnalyticsManager::ParameterType;
  if (m_controller && m_controller->m_rewardedVideoPopup) m_controller->m_rewardedVideoPopup->SetActive(false);
  if (!finished) {
    if (!notReadyReported)  // else reported when it was asked for
      AnalyticsManager::ReportEvent(AnalyticsManager::EventTypes::AdFail,
                                    {{P::Source, "bomb"}, {P::Error, ResultName(result)}});
  } else {
    AnalyticsManager::ReportEvent(AnalyticsManager::EventTypes::AdComplete, {{P::Source, "bomb"}});
    if (progressInfo) progressInfo->AddBombsToUse(1);
    AdjustUI();
    alreadyViewedAd = true;
    AnalyticsManager::ReportEvent(AnalyticsManager::EventTypes::PurchaseByFree,
                                  {{P::PurchaseType, "watch_ads"}, {P::ItemType, "bomb"}});
  }
  // The resume has to come before UseBomb, which returns at once while the game is paused and
  // would leave the new bomb unused.
  if (m_controller) m_controller->SwitchPause(false);
  if (finished) UseBomb();
}

void BombsLeftToUse::Progress_OnShapeSkipped() { AdjustUI(); }
