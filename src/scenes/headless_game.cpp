/*
 * The constructor puts a fresh engine context in place and keeps the displaced one, so its later
 * lines and each Frame work through the global context. The destructor restores the old one, so
 * nested games must end in reverse order.
 */
#include "scenes/headless_game.h"

#include "engine/engine.h"
#include "presentation/picture_names.h"
#include "presentation/sound_catalog.h"

namespace scenes {

HeadlessGame::HeadlessGame(const std::string& levelText, const HeadlessGameSetup& setup)
    : previous_(engine::SetContext(std::make_unique<engine::Context>())) {
  engine::Context& c = engine::Ctx();
  c.log.echoErrors = setup.echoErrors;
  if (setup.seed) c.random.Seed(*setup.seed);
  auto clock = std::make_unique<engine::ManualWallClock>(setup.wallStartTicks);
  // The context owns the clock, so this pointer lasts no longer than that.
  wall_ = clock.get();
  c.wallClock = std::move(clock);
  c.screen.width = setup.screenWidth;
  c.screen.height = setup.screenHeight;
  c.resources.AddText("levels", levelText);
  RegisterPictureNames(c.resources);
  sound::RegisterSounds(c.resources, false);
}

HeadlessGame::~HeadlessGame() { engine::SetContext(std::move(previous_)); }

void HeadlessGame::Frame() const {
  engine::Engine::RunFrame();
  wall_->AdvanceSeconds(1.0 / 60.0);
}

}  // namespace scenes
