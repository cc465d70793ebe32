// Layout of the energy popups and the indicator.
#include "scenes/energy_popups.h"

#include "play/game_controller.h"
#include "presentation/art_map.h"
#include "engine/context.h"
#include "scenes/ui_kit.h"
#include "services/energy_manager.h"
#include "services/energy_ui.h"

namespace scenes {

using Assets::Scripts::Energy::EnergyManager;
using Assets::Scripts::Energy::EnergyRewards;
using Assets::Scripts::Energy::EnergyUpdater;
using Assets::Scripts::Energy::ShowEnergyPopup;
using Assets::Scripts::Energy::TimeToFillEnergy;
using ui_kit::ButtonStyle;
namespace theme = ui_kit::theme;

namespace {

const engine::Sprite* EnergyIcon() { return engine::Ctx().resources.LoadSprite(art::map::Energy); }

// Bolt, whole units and the countdown to the next one, centred in `parent`.
void EnergyReadout(engine::GameObject* parent, float y, float size) {
  // All sizes and offsets scale with `size`, and `y` is measured from the parent's top edge, so
  // negative values go down. For a `size` of 100 the icon is 100 units square and sits 110 to the
  // left of the middle, while the countdown's box is 220 wide and centred 150 to the right.
  engine::GameObject* row = ui_kit::MakeRect(parent, "Energy", {{0.5f, 1}, {0, y}, {700, size}});
  ui_kit::MakeIcon(row, "Icon", {{0.5f, 0.5f}, {-size * 1.1f, 0}, {size, size}}, EnergyIcon());
  auto* value = ui_kit::MakeLabel(row, "Value", {{0.5f, 0.5f}, {0, 0}, {size * 1.2f, size}}, "", size * 0.8f, theme::Core,
                                  engine::TextAlign::Center, true);
  // EnergyUpdater hides its text's parent, so the label needs this row of its own: placed straight
  // in the panel, it would take the whole panel with it.
  value->gameObject()->AddComponent<EnergyUpdater>();
  auto* countdown = ui_kit::MakeLabel(row, "Countdown", {{0.5f, 0.5f}, {size * 1.5f, 0}, {size * 2.2f, size}, {0.5f, 0.5f}}, "",
                                      size * 0.45f, theme::TextDim, engine::TextAlign::Left);
  countdown->gameObject()->AddComponent<TimeToFillEnergy>();
}

}  // namespace

// The popup does not close itself: the button runs nothing but `onOk`, so the caller's callback
// has to hide it. The caller must also keep the returned object, since it is the handle for
// showing the popup later.
engine::GameObject* MakeNoVideoPopup(engine::GameObject* canvas, std::function<void()> onOk) {
  engine::GameObject* popup = ui_kit::MakePopup(canvas, "NoAdPopup", {820, 560});
  // Content goes under the child named "Panel" that MakePopup supplies, so the two must agree on
  // that name.
  engine::GameObject* panel = popup->Find("Panel");
  ui_kit::MakeLabel(panel, "Title", {{0.5f, 1}, {0, -110}, {760, 100}}, "No energy added", 66, theme::Text,
                    engine::TextAlign::Center, true);
  ui_kit::MakeLabel(panel, "Body", {{0.5f, 0.5f}, {0, 20}, {760, 120}}, "The video was not played to the end,\nso no energy was added.",
                    44, theme::TextDim);
  ui_kit::MakeButton(panel, "OkButton", {{0.5f, 0}, {0, 120}, {420, 140}}, "OK", std::move(onOk), ButtonStyle::Secondary);
  return popup;
}

// The button callbacks hold the bare `controller` pointer and use it on each tap, so the
// controller has to live as long as these popups can be tapped.
void BuildPlayEnergyPopups(engine::GameObject* canvas, GameController* controller) {
  // KeepPopupsOnTop picks canvas children by the ending "Popup", so a new name must keep that
  // ending to stay above the HUD.
  engine::GameObject* energy = ui_kit::MakePopup(canvas, "EnergyPopup", {900, 1000});
  engine::GameObject* panel = energy->Find("Panel");
  ui_kit::MakeIcon(panel, "Bolt", {{0.5f, 1}, {0, -150}, {170, 170}}, EnergyIcon());
  ui_kit::MakeLabel(panel, "Title", {{0.5f, 1}, {0, -300}, {820, 110}}, "Out of energy", 80, theme::Core,
                    engine::TextAlign::Center, true);
  // The cost is read from EnergyManager, so this sentence follows the constant when it changes.
  ui_kit::MakeLabel(panel, "Body", {{0.5f, 1}, {0, -430}, {820, 130}},
                    "Starting this level takes " + std::to_string(EnergyManager::EnergyCostPerLevel) +
                        " energy.\nEnergy refills with time.",
                    46, theme::Text);
  EnergyReadout(panel, -540, 90);
  auto video = ui_kit::MakeButton(panel, "VideoButton", {{0.5f, 0}, {0, 280}, {700, 140}}, "WATCH A VIDEO  +10",
                                  [controller] { controller->RewardedVideoEnergy(); });
  video.label->fontSize = 52;
  ui_kit::MakeButton(panel, "BackButton", {{0.5f, 0}, {0, 110}, {460, 130}}, "Levels",
                     [controller] { controller->GoToLevelSelect(); }, ButtonStyle::Secondary);
  controller->m_energyPopup = energy;
  // Made after the energy popup, so it is the later sibling and draws over it when both are up.
  controller->m_noAdPopup = MakeNoVideoPopup(canvas, [controller] { controller->HideNoRewardPopup(); });
}

EnergyPanel BuildEnergyPanel(engine::GameObject* canvas, engine::GameObject* bar, const std::string& sceneAfterVideo) {
  EnergyPanel out;
  // The opener sits on an object of zero size outside the popup, so it does not depend on the
  // popup being active. It is made first because the indicator's and the panel's callbacks capture
  // it.
  engine::GameObject* host = ui_kit::MakeRect(canvas, "EnergyPanelLogic", {{0.5f, 0.5f}, {}, {0, 0}});
  auto* opener = host->AddComponent<ShowEnergyPopup>();
  opener->scene = sceneAfterVideo;
  out.opener = opener;

  // The indicator: tap it for the panel. Hidden while energy is off.
  auto indicator = ui_kit::MakeButton(bar, "EnergyIndicator", {{0.5f, 0.5f}, {0, 0}, {300, 132}}, "",
                                      [opener] { opener->ShowEnergy(); }, ButtonStyle::Secondary);
  // The icon covers x from 20 to 110 and both texts start at 112, the value above the middle and
  // the countdown below it. The countdown's box ends at 282, inside the 300 wide button.
  ui_kit::MakeIcon(indicator.object, "Icon", {{0, 0.5f}, {20, 0}, {90, 90}, {0, 0.5f}}, EnergyIcon());
  auto* value = ui_kit::MakeLabel(indicator.object, "Value", {{0, 0.5f}, {112, 16}, {90, 70}, {0, 0.5f}}, "", 56, theme::Core,
                                  engine::TextAlign::Left, true);
  value->gameObject()->AddComponent<EnergyUpdater>();
  auto* countdown = ui_kit::MakeLabel(indicator.object, "Countdown", {{0, 0.5f}, {112, -30}, {170, 44}, {0, 0.5f}}, "", 34,
                                      theme::TextDim, engine::TextAlign::Left);
  countdown->gameObject()->AddComponent<TimeToFillEnergy>();
  // EnergyUpdater hides its text's parent: the whole indicator.
  out.indicator = indicator.object;

  engine::GameObject* popup = ui_kit::MakePopup(canvas, "EnergyPanel", {900, 1240});
  engine::GameObject* panel = popup->Find("Panel");
  auto* rewards = popup->AddComponent<EnergyRewards>();
  out.rewards = rewards;
  ui_kit::MakeLabel(panel, "Title", {{0.5f, 1}, {0, -110}, {820, 110}}, "Energy", 84, theme::Core, engine::TextAlign::Center, true);
  EnergyReadout(panel, -250, 100);
  // These figures are plain text, so a change to the energy rules has to be repeated here by hand.
  ui_kit::MakeLabel(panel, "Body", {{0.5f, 1}, {0, -380}, {820, 110}},
                    "Levels from 4 on take 3 energy.\nOne comes back about every 3 minutes, up to 15.", 40, theme::TextDim);
  // Capturing by reference works because `offer` is called only while this function runs. The
  // `run` callbacks outlive it, so they capture their pointers by value. Buttons 140 tall placed
  // 170 apart leave gaps of 30.
  auto offer = [&](const char* name, float y, const char* label, std::function<void()> run) {
    auto b = ui_kit::MakeButton(panel, name, {{0.5f, 1}, {0, y}, {700, 140}}, label, std::move(run));
    b.label->fontSize = 52;
    return b.object;
  };
  // `opener->scene` is read at the tap, so a scene assigned after building is the one used. The
  // amount in the caption is only text and is not passed to the call.
  offer("VideoButton", -560, "WATCH A VIDEO  +10", [opener] { opener->RewardedVideoEnergy(opener->scene); });
  rewards->m_shareButton = offer("ShareButton", -730, "SHARE  +25", [rewards] { rewards->Share(); });
  rewards->m_reviewButton = offer("ReviewButton", -900, "REVIEW  +50", [rewards] { rewards->ReviewUs(); });
  ui_kit::MakeButton(panel, "CloseButton", {{0.5f, 0}, {0, 110}, {420, 130}}, "Close", [opener] { opener->HideEnergyPopup(); },
                     ButtonStyle::Secondary);
  // The opener gets its popup only now, once the popup exists; the callbacks above run on a tap,
  // after this wiring is done.
  opener->m_energyPopup = popup;

  // A separate popup on the canvas rather than a part of the energy panel, so it can be shown and
  // hidden on its own.
  engine::GameObject* result = ui_kit::MakePopup(canvas, "RewardResultPopup", {820, 600});
  engine::GameObject* resultPanel = result->Find("Panel");
  rewards->m_rewardResultText = ui_kit::MakeLabel(resultPanel, "Text", {{0.5f, 0.5f}, {0, 70}, {760, 260}}, "", 50, theme::Text);
  ui_kit::MakeButton(resultPanel, "OkButton", {{0.5f, 0}, {0, 110}, {420, 140}}, "OK", [rewards] { rewards->HideRewardResultPopup(); });
  rewards->m_rewardResultPopup = result;

  opener->m_noAdPopup = MakeNoVideoPopup(canvas, [opener] { opener->HideNoRewardPopup(); });
  return out;
}

}  // namespace scenes
