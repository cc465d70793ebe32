// The stored switches and the settings screen's script.
#include <gtest/gtest.h>

#include "engine/context.h"
#include "engine/engine.h"
#include "services/settings_controller.h"
#include "presentation/art_catalog.h"
#include "presentation/picture_names.h"
#include "presentation/settings_logic.h"

namespace Assets::Scripts {
namespace {

using SettingsScene::SettingsLogic;

// Checks the stored switches first on their own and then through the settings screen's script. The
// three switches that default to on share one table of key, getter and setter, so each rule is
// tried on all of them. The screen tests build the script with two icons and four sprites, call
// its click methods directly, and compare the stored value, the icon, the analytics records and
// the number of playing sounds.
struct Switch {
  const char* key;
  bool (*get)();
  void (*set)(bool);
};
// Ring marks are not listed: they are off when absent, which would contradict the "absent" case
// below, and have a test of their own.
const Switch Switches[] = {
    {"soundOn", SettingsController::SoundOn, SettingsController::SetSoundOn},
    {"musicOn", SettingsController::MusicOn, SettingsController::SetMusicOn},
    {"autoRotationOn", SettingsController::AutoRotation, SettingsController::SetAutoRotation},
};

TEST(SettingsController, StoredIntegersReadAsGreaterThanZero) {
  struct Case {
    const char* what;
    // No value means that nothing is stored under the key, so the getter's default decides.
    std::optional<int> stored;
    bool on;
  };
  const Case cases[] = {{"absent", std::nullopt, true}, {"zero", 0, false},      {"one", 1, true},
                        {"positive", 42, true},          {"negative", -1, false}, {"min", INT_MIN, false}};
  for (const Switch& s : Switches)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(s.key) + " " + c.what);
      // A new context for each pair, so that "absent" really finds an empty key.
      engine::ScopedTestContext ctx;
      if (c.stored) ctx.store().SetInt(s.key, *c.stored);
      EXPECT_EQ(s.get(), c.on);
    }
}

TEST(SettingsController, SettersStoreOneOrZeroAndSave) {
  for (const Switch& s : Switches) {
    SCOPED_TRACE(s.key);
    engine::ScopedTestContext ctx;
    s.set(false);
    // 99 is a value no setter writes; reading it back would mean that nothing was stored.
    EXPECT_EQ(ctx.store().GetInt(s.key, 99), 0);
    EXPECT_FALSE(s.get());
    s.set(true);
    EXPECT_EQ(ctx.store().GetInt(s.key, 99), 1);
    EXPECT_TRUE(s.get());
    // One save for each of the two setter calls, not one at some later point.
    EXPECT_EQ(ctx.store().saves, 2);
  }
  // A value stored as another type reads as absent: on.
  engine::ScopedTestContext ctx;
  ctx.store().SetString("musicOn", "0");
  EXPECT_TRUE(SettingsController::MusicOn());
}

struct SettingsLogicTest : ::testing::Test {
  engine::ScopedTestContext ctx;
  engine::Sprite sprites[4];  // music on/off, sound on/off
  // Members are initialised in the order they are declared: the context must come before the root
  // object, and the root before the icons made as its children.
  engine::GameObject* root = ctx->scenes.Current()->CreateObject("Settings");
  engine::UiImage* musicIcon = root->CreateChild("Music")->AddComponent<engine::UiImage>();
  engine::UiImage* soundIcon = root->CreateChild("Sound")->AddComponent<engine::UiImage>();
  const engine::AudioClip* click =
      ctx->resources.AddClip({.path = "AudioFX/ButtonClick2", .duration = 0.2f});

  // The icons and sprites are filled in after the component is added but before a frame runs, so
  // they are in place when the script starts.
  SettingsLogic* Make(bool ignoreClick = false) {
    auto* logic = root->AddComponent<SettingsLogic>(ignoreClick);
    logic->musicOnIcon = musicIcon;
    logic->soundOnIcon = soundIcon;
    logic->musicOnSprite = &sprites[0];
    logic->musicOffSprite = &sprites[1];
    logic->soundOnSprite = &sprites[2];
    logic->soundOffSprite = &sprites[3];
    return logic;
  }
  std::vector<engine::RecordingAnalytics::Record>& sent() {
    return static_cast<engine::RecordingAnalytics&>(*ctx->services.analytics).records;
  }
};

TEST_F(SettingsLogicTest, FreshInstallShowsBothOn) {
  Make();
  engine::Engine::RunFrame();
  EXPECT_EQ(musicIcon->sprite, &sprites[0]);
  EXPECT_EQ(soundIcon->sprite, &sprites[2]);
}

TEST_F(SettingsLogicTest, StoredOffShowsOffAtStart) {
  ctx.store().SetInt("musicOn", 0);
  // A negative number must show as off, just like the plain 0 used for music.
  ctx.store().SetInt("soundOn", -2);
  Make();
  engine::Engine::RunFrame();
  EXPECT_EQ(musicIcon->sprite, &sprites[1]);
  EXPECT_EQ(soundIcon->sprite, &sprites[3]);
}

TEST_F(SettingsLogicTest, MusicClickFlipsReportsClicksAndShows) {
  SettingsLogic* logic = Make();
  logic->MusicClicked();
  EXPECT_EQ(ctx.store().GetInt("musicOn", 9), 0);
  // No frame has run since the click, so the click itself changed the icon.
  EXPECT_EQ(musicIcon->sprite, &sprites[1]);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].name, "Music");
  EXPECT_EQ(sent()[0].property, engine::AnalyticsValue(false));
  EXPECT_EQ(ctx->audio.PlayingCount(), 1);  // sounds are on: it clicks

  logic->MusicClicked();
  EXPECT_TRUE(SettingsController::MusicOn());
  EXPECT_EQ(musicIcon->sprite, &sprites[0]);
  EXPECT_EQ(sent()[1].property, engine::AnalyticsValue(true));
}

TEST_F(SettingsLogicTest, SoundClickIsSilentGoingOffAndClicksGoingOn) {
  SettingsLogic* logic = Make();
  logic->SoundClicked();
  EXPECT_FALSE(SettingsController::SoundOn());
  EXPECT_EQ(soundIcon->sprite, &sprites[3]);
  // The click sound follows the new setting, not the old one: turning sounds off is silent,
  // turning them on is heard.
  EXPECT_EQ(ctx->audio.PlayingCount(), 0);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].name, "Sound");
  EXPECT_EQ(sent()[0].property, engine::AnalyticsValue(false));

  logic->SoundClicked();
  EXPECT_TRUE(SettingsController::SoundOn());
  EXPECT_EQ(soundIcon->sprite, &sprites[2]);
  EXPECT_EQ(ctx->audio.PlayingCount(), 1);
  // Music is untouched by the sound switch.
  EXPECT_FALSE(ctx.store().HasKey("musicOn"));
}

TEST_F(SettingsLogicTest, RotationSwitchHonoursIgnoreClick) {
  for (bool ignore : {false, true}) {
    SCOPED_TRACE(ignore);
    // With the key gone the switch reads as on, so both passes start from the same state.
    ctx.store().DeleteAll();
    SettingsLogic* logic = Make(ignore);
    logic->AutoRotationClicked();
    // Without ignoring, two clicks take the switch from on to off and back to on. With it, the
    // first click is lost and the switch stays on, and the second turns it off. The expected
    // values are therefore ignore, then !ignore.
    EXPECT_EQ(SettingsController::AutoRotation(), ignore);  // swallowed only when ignoring
    logic->AutoRotationClicked();
    EXPECT_EQ(SettingsController::AutoRotation(), !ignore);
    // Removed so that the next pass has only its own script on the root object.
    root->RemoveComponent(logic);
  }
  EXPECT_TRUE(sent().empty());  // no analytics for rotation
  EXPECT_EQ(ctx->audio.PlayingCount(), 0);
}

// Ring marks are off on a fresh install and persist like the other switches; flipping them draws
// the pieces anew where the game has art, and adds no art where it has none.
TEST_F(SettingsLogicTest, RingMarksPersistAndRedrawThePieces) {
  EXPECT_FALSE(SettingsController::RingMarks());
  ctx.store().SetInt("ringMarksOn", 3);
  EXPECT_TRUE(SettingsController::RingMarks());
  // Back to off, so the first click below turns the marks on and stores 1, not the 3 from above.
  ctx.store().DeleteAll();

  SettingsLogic* logic = Make();
  logic->RingMarksClicked();  // no art registered: only the switch changes
  EXPECT_EQ(ctx.store().GetInt("ringMarksOn", 9), 1);
  EXPECT_EQ(ctx->resources.LoadSprite("ShapeElements/simple0"), nullptr);

  RegisterPictureNames(ctx->resources);
  art::RegisterArt(ctx->resources);  // as the game starts: plain pictures
  // Loads the sprite again on each call, so the count is that of the picture registered at that
  // moment.
  auto pathsOf = [&] { return ctx->resources.LoadSprite("ShapeElements/simple0")->art->paths.size(); };
  // The switch is already on here, but the art was registered plain, so this is the count without
  // marks. The next click turns the marks off and must give the same number; the one after it must
  // give more.
  const size_t plain = pathsOf();
  logic->RingMarksClicked();
  EXPECT_FALSE(SettingsController::RingMarks());
  EXPECT_EQ(pathsOf(), plain);
  logic->RingMarksClicked();
  EXPECT_TRUE(SettingsController::RingMarks());
  EXPECT_GT(pathsOf(), plain);
  EXPECT_EQ(ctx.store().GetInt("ringMarksOn", 9), 1);
  // No frame runs in this test, so no time passes and all three sounds still count as playing.
  EXPECT_EQ(ctx->audio.PlayingCount(), 3);  // each flip clicks
}

TEST_F(SettingsLogicTest, BackGoesToTheMainScreen) {
  ctx->scenes.Register("main_screen", [](engine::Scene&) {});
  Make()->ToSplashScreen();
  // The scene changes only at the end of a frame, so one has to run before the name is checked.
  engine::Engine::RunFrame();
  EXPECT_EQ(ctx->scenes.CurrentName(), "main_screen");
}

}  // namespace
}  // namespace Assets::Scripts
