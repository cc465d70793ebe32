// The desktop's platform: the store page opens as its web page, through an opener a test can
// record; the offers that open it keep their rewards.
#include "app/sdl_platform.h"

#include <gtest/gtest.h>

#include "engine/context.h"
#include "services/energy_manager.h"
#include "services/energy_ui.h"
#include "services/game_settings.h"
#include "services/game_time_controller.h"

namespace app {
namespace {

using Assets::Scripts::GameTimeController;
using Assets::Scripts::Energy::EnergyManager;
using Assets::Scripts::Energy::EnergyRewards;

// Checks the address mapping by itself, then the whole path from the game's offers through
// SdlPlatform to an opener that records addresses instead of starting a browser. The fixture puts
// that platform into the test context and loads a scene with the offers component. Tests then
// compare the recorded addresses, the energy left and the logged errors.
constexpr const char* StoreWebPage = "https://play.google.com/store/apps/details?id=games.corefall.hexdrop";

TEST(WebAddressFor, TheStoreLinkBecomesItsWebPageAndOnlyWebAddressesOpen) {
  struct Case {
    const char* url;
    const char* address;
  };
  for (const Case& c : {Case{"market://details?id=games.corefall.hexdrop", StoreWebPage},
                        Case{"market://details?id=a.b&hl=de", "https://play.google.com/store/apps/details?id=a.b&hl=de"},
                        Case{"https://example.org/x?y=1", "https://example.org/x?y=1"},
                        Case{"http://example.org/", "http://example.org/"},
                        Case{"market://search?q=hex", ""}, Case{"javascript:alert(1)", ""},
                        Case{"file:///etc/passwd", ""}, Case{"", ""}})
    EXPECT_EQ(WebAddressFor(c.url), c.address) << c.url;
}

struct StorePage : ::testing::Test {
  engine::ScopedTestContext ctx;
  std::vector<std::string> opened;
  // The opener reads this at each call through the captured `this`, so a test can make opening
  // fail after SetUp has run.
  bool opens = true;
  void SetUp() override {
    ctx->services.platform = std::make_unique<SdlPlatform>([this](const std::string& address, std::string& error) {
      opened.push_back(address);
      if (!opens) error = "no browser here";
      return opens;
    });
    // The scene is registered before it is loaded by name; Rewards() then looks the component up
    // in the current scene.
    ctx->scenes.Register("s", [](engine::Scene& s) { s.CreateObject("Offers")->AddComponent<EnergyRewards>(); });
    ctx->scenes.LoadSceneNow("s");
  }
  EnergyRewards& Rewards() { return *ctx->scenes.Current()->Find("Offers")->GetComponent<EnergyRewards>(); }
};

TEST_F(StorePage, ReviewAndRateNowOpenTheStoresWebPageAndTheReviewRewardStays) {
  ctx->store->SetFloat(EnergyManager::energyLeftKey, 4);
  Rewards().ReviewUs();
  EXPECT_EQ(opened, std::vector<std::string>{StoreWebPage});
  // The review adds 50 to the 4 set above.
  EXPECT_FLOAT_EQ(EnergyManager::EnergyLeft(), 54);
  EXPECT_FALSE(GameTimeController::CanRewardReview());
  GameTimeController::RateUs();
  // RateUs opens the same page again even though the review reward has been used up.
  EXPECT_EQ(opened, (std::vector<std::string>{StoreWebPage, StoreWebPage}));
}

TEST_F(StorePage, APageThatDoesNotOpenIsLoggedAndTheRewardStays) {
  opens = false;
  // The expected text joins the platform's prefix, the mapped web address and the opener's reason,
  // so it also shows that the reason is passed on.
  ctx.ExpectLoggedErrors(std::string("Cannot open ") + StoreWebPage + ": no browser here");
  ctx->store->SetFloat(EnergyManager::energyLeftKey, 4);
  Rewards().ReviewUs();
  // The same 54 as when the page opens: the reward does not depend on the opener's result.
  EXPECT_FLOAT_EQ(EnergyManager::EnergyLeft(), 54);
}

TEST_F(StorePage, AnAddressThatIsNotAWebPageIsNotOpened) {
  ctx.ExpectLoggedErrors("Refused to open file:///etc/passwd");
  ctx->services.platform->OpenUrl("file:///etc/passwd");
  // The refusal comes before the opener is called, so nothing was recorded.
  EXPECT_TRUE(opened.empty());
}

}  // namespace
}  // namespace app
