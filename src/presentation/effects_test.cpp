// Effects: boom controllers, short variants and sector turns, timed removal on the wall clock,
// the end-of-animation hand-back, the new-element timing, and one-shot sounds.
#include "presentation/effects.h"

#include <gtest/gtest.h>

#include "board/board_fixture_testing.h"
#include "presentation/rerurezed_irarov.h"
#include "presentation/sound_catalog.h"
#include "services/settings_controller.h"

namespace {

using C = CellTransform;

struct EffectsTest : BoardFixture {
  engine::GameObject* boom = nullptr;
  void SetUp() override {
    SetLevel(7);
    boom = Effects::CreateBoomTemplate(*scene);
    sound::RegisterSounds(engine::Ctx().resources, false);
  }
  // Walks the whole hierarchy of this scene. Objects already marked for destruction are left out,
  // so a removal counts as soon as it is requested.
  size_t ObjectsNamed(const std::string& name) const {
    size_t n = 0;
    for (const auto& root : scene->roots())
      root->VisitHierarchy(true, [&](const engine::GameObject& o) {
        // Returning true keeps the walk going.
        if (o.name == name && !o.destroying()) ++n;
        return true;
      });
    return n;
  }
};

TEST_F(EffectsTest, RingThreeMakesEighteenBoomsWithShortOnesAtOddPlaces) {
  const auto& ring = C::Zero().GetNeighboursAroundCurCellOnRadius(3);
  PlaceShapes(ring);
  // Drops what the set-up logged, so the counts below cover this launch alone.
  engine::Ctx().log.Clear();
  const auto booms = Effects::LaunchBoomAnimation(ring, *board, boom, true);
  // A hex ring of radius 3 has 6 * 3 = 18 cells. Its controller index is (3 - 1) % 5 = 2, and half
  // of the booms, 9, fall on odd places.
  ASSERT_EQ(booms.size(), 18u);
  for (size_t i = 0; i < booms.size(); ++i) {
    const auto& [cell, animator, timer] = booms[i];
    EXPECT_EQ(cell, ring[i]);
    const std::string expected = i % 2 ? "Effects/VFX_Boom_Short_2_Controller" : "Effects/VFX_Boom_2_Controller";
    ASSERT_NE(animator->runtimeAnimatorController, nullptr);
    EXPECT_EQ(animator->runtimeAnimatorController->path, expected) << i;
    EXPECT_TRUE(animator->IsPlaying());
    // The element stays, hidden, under its boom.
    EXPECT_FALSE(board->GetCellElement(cell)->gameObject()->GetComponent<engine::SpriteRenderer>()->enabled);
    // Sharing the parent makes the boom move along with the piece it covers.
    EXPECT_EQ(animator->gameObject()->parent(), board->GetCellElement(cell)->gameObject()->parent());
  }
  EXPECT_EQ(engine::Ctx().log.Count("Controller name = Effects/VFX_Boom_Short_2_Controller"), 9u);
  EXPECT_EQ(engine::Ctx().log.Count("Controller name = Effects/VFX_Boom_2_Controller"), 9u);

  // Without the short flag every boom plays the full one.
  const auto full = Effects::PrepareBoomAnimation({ring[1]}, *board, boom, false);
  EXPECT_EQ(std::get<1>(full[0])->runtimeAnimatorController->path, "Effects/VFX_Boom_2_Controller");
  // Preparing only sets the boom up; playing it is left to LaunchBoomAnimation.
  EXPECT_FALSE(std::get<1>(full[0])->IsPlaying());
}

TEST_F(EffectsTest, ControllerIndexFollowsTheRingColour) {
  // Rings 5 and 6 stand on both sides of the wrap: (5 - 1) % 5 is 4, (6 - 1) % 5 is 0.
  const std::pair<int, const char*> cases[] = {{1, "Effects/VFX_Boom_0_Controller"}, {2, "Effects/VFX_Boom_1_Controller"},
                                               {5, "Effects/VFX_Boom_4_Controller"}, {6, "Effects/VFX_Boom_0_Controller"},
                                               {7, "Effects/VFX_Boom_1_Controller"}};
  for (const auto& [ring, path] : cases) {
    EXPECT_EQ(Effects::BoomControllerPath(ring, false), path) << ring;
    // The path must also be registered, or the boom would have nothing to play.
    ASSERT_NE(anim::ControllerLibrary::Load(path), nullptr) << path;
    ASSERT_NE(anim::ControllerLibrary::Load(Effects::BoomControllerPath(ring, true)), nullptr);
  }
  EXPECT_EQ(Effects::BoomControllerPath(6, true), "Effects/VFX_Boom_Short_0_Controller");
  EXPECT_NE(anim::ControllerLibrary::Load(Effects::NewElementController), nullptr);
  EXPECT_NE(anim::ControllerLibrary::Load(Effects::BombExplosionController), nullptr);
  // An unknown path gives null rather than a fallback controller.
  EXPECT_EQ(anim::ControllerLibrary::Load("Effects/VFX_Nothing"), nullptr);
}

TEST_F(EffectsTest, BoomsTurnIntoTheirCellsSector) {
  // Bearings are measured clockwise from straight up; the turn is clockwise, so negative.
  struct Case {
    double bearing;
    float angle;
  };
  // The pairs around 60 pin the sector's edge: 59.999 still belongs to the first sector, and 60
  // opens the next.
  const Case cases[] = {{0, 0}, {59, 0}, {59.999, 0}, {60, -60}, {119, -60}, {180, -180}, {359, -300}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(Effects::BoomAngleForBearing(c.bearing), c.angle) << c.bearing;

  // Real cells: each boom's world angle is the sector of its cell.
  const auto& ring = C::Zero().GetNeighboursAroundCurCellOnRadius(4);
  PlaceShapes(ring);
  const auto booms = Effects::PrepareBoomAnimation(ring, *board, boom, false);
  for (const auto& [cell, animator, timer] : booms) {
    const double bearing = cell.GetAngleClockwiseRotation();
    const float want = static_cast<float>(-60.0 * std::trunc(bearing / 60.0));
    EXPECT_FLOAT_EQ(Effects::BoomAngle(cell), want);
    // Compares the turn as it was set, so -300 must come back as -300 and not as the equivalent
    // 60.
    EXPECT_NEAR(animator->transform().rotation(), want, 1e-3) << cell.ToString();
  }
}

TEST_F(EffectsTest, BoomGoesAfterItsWallClockLifeEvenWhenTheFrameClockStands) {
  PlaceShapes({{0, -2}});
  const auto booms = Effects::LaunchBoomAnimation({{0, -2}}, *board, boom, false);
  engine::GameObject* b = std::get<1>(booms[0])->gameObject();
  // The life record is shared and stays readable after the object is gone, when b itself must not
  // be used.
  const auto life = b->life();
  auto& wall = engine::Ctx().wallClock;
  // Time must be moved by hand here; with any other wall clock the cast gives null and the test
  // stops.
  auto* manual = dynamic_cast<engine::ManualWallClock*>(wall.get());
  ASSERT_NE(manual, nullptr);
  manual->AdvanceSeconds(1.1);
  // A single frame passes, far less than the 0.55 s animation, so only the wall clock can be what
  // removes the boom.
  engine::Engine::RunFrame();
  EXPECT_TRUE(life->alive && !life->destroying) << "exactly 1.1 s is not yet later than the mark";
  manual->AdvanceSeconds(0.01);
  engine::Engine::RunFrame();
  EXPECT_FALSE(life->alive);
}

TEST_F(EffectsTest, BoomAnimationHandsTheCellBackToSpriteSelection) {
  PlaceShapes({{1, -2}});
  Element* e = board->GetCellElement({1, -2});
  auto* r = e->gameObject()->GetComponent<engine::SpriteRenderer>();
  r->sprite = nullptr;  // stale, as after a compression moved another element here
  const auto booms = Effects::LaunchBoomAnimation({{1, -2}}, *board, boom, false);
  engine::GameObject* b = std::get<1>(booms[0])->gameObject();
  // 60 frames are one second: past the animation's end and the deferred component removal, yet
  // short of the 1.1 s life, so b can still be examined.
  engine::Engine::RunFrames(60);  // the full boom lasts 0.55 s
  EXPECT_EQ(b->GetComponent<Animator>(), nullptr);
  EXPECT_EQ(b->GetComponent<DestroyAnimationAndUpdateSprite>(), nullptr);
  // The hook sat on the boom, but the sprite it refreshed belongs to the element underneath.
  ASSERT_NE(r->sprite, nullptr);
  EXPECT_EQ(r->sprite->name, "simple1");
  EXPECT_FALSE(r->enabled) << "the sprite stays hidden until the collapse shows it again";
  // The two extra cells have no element to show and must be passed over without harm.
  Effects::EnableSpriteRenderers({{1, -2}, {3, -3}, {0, 99}}, *board);
  EXPECT_TRUE(r->enabled);
}

TEST_F(EffectsTest, MissingControllerStillRemovesTheBoom) {
  engine::GameObject* odd = scene->CreateTemplate("OddBoom");
  odd->AddComponent<Element>();
  odd->AddComponent<engine::SpriteRenderer>();
  PlaceShapes({{0, -1}});
  auto booms = Effects::PrepareBoomAnimation({{0, -1}}, *board, odd, false);
  Animator* a = std::get<1>(booms[0]);
  // Stands in for a path that failed to load. Play must then leave the animator idle instead of
  // failing.
  a->runtimeAnimatorController = nullptr;
  a->Play(Effects::EntryState);
  EXPECT_FALSE(a->IsPlaying());
  // Prepared booms have no running timer, so the test starts it as LaunchBoomAnimation would.
  std::get<2>(booms[0])->StartTimer(engine::Ctx().wallClock->NowTicks(), Effects::BoomLifeTimeSeconds);
  const auto life = a->gameObject()->life();
  dynamic_cast<engine::ManualWallClock*>(engine::Ctx().wallClock.get())->AdvanceSeconds(2);
  engine::Engine::RunFrame();
  // With no animation there is no end event either, so the removal has to come from the timer
  // alone.
  EXPECT_FALSE(life->alive);
}

TEST_F(EffectsTest, NewElementsAppearOneTenthOfASecondApart) {
  ElementContainer* c1 = spawner->GenerateExtension(0, -2);
  // Two more elements in the same container.
  for (C d : {C(1, 0), C(0, 1)}) {
    // The copy is parented to the container, which makes it one of its elements. Its own offsets
    // then give it a cell of its own, as the coordinate check below needs.
    engine::GameObject* extra = engine::Instantiate(*c1->Elements()[0]->gameObject(), {}, 0, c1->gameObject());
    extra->GetComponent<Element>()->Xdelta = d.X;
    extra->GetComponent<Element>()->Ydelta = d.Y;
  }
  ASSERT_EQ(c1->Elements().size(), 3u);
  const double start = engine::Ctx().clock.Time();
  auto h = engine::StartSequence(parts.object, Effects::LaunchNewElementAnimation(*c1, *board));
  // The first element starts at once, the next ones 0.1 s apart.
  EXPECT_NE(c1->Elements()[0]->gameObject()->GetComponent<Animator>(), nullptr);
  // StartSequence runs the coroutine up to its first wait, so only the first element has an
  // animator before any frame has run.
  EXPECT_EQ(c1->Elements()[1]->gameObject()->GetComponent<Animator>(), nullptr);
  while (h.Running()) engine::Engine::RunFrame();
  // Three elements give three waits of 0.1 s, the one after the last included.
  EXPECT_NEAR(engine::Ctx().clock.Time() - start, 0.3, 1e-6);
  for (Element* e : c1->Elements()) {
    // The hooks are all still there: the first animation began 0.3 s ago and lasts 0.45 s.
    auto* hook = e->gameObject()->GetComponent<DestroyAnimationAndUpdateSprite>();
    ASSERT_NE(hook, nullptr);
    EXPECT_EQ(hook->coords, c1->GetCoordinates(*e));
    EXPECT_EQ(e->gameObject()->GetComponent<Animator>()->runtimeAnimatorController->path,
              "Effects/VFX_New_Map_Element_Controller");
  }
  EXPECT_TRUE(engine::Ctx().log.Contains("Setting audio clip for kamikadze AudioFX/NewMapElement"));
  // 40 frames are about 0.67 s. The last animation began 0.1 s before the sequence ended and had
  // 0.35 s to go, so all have ended and been cleaned up.
  engine::Engine::RunFrames(40);
  for (Element* e : c1->Elements()) {
    EXPECT_EQ(e->gameObject()->GetComponent<Animator>(), nullptr);
    EXPECT_FLOAT_EQ(e->transform().localScale.x, CellTransform::CellElementScale.x) << "ends at its own size";
  }
}

TEST_F(EffectsTest, SoundsOffMakeNoObject) {
  Assets::Scripts::SettingsController::SetSoundOn(false);
  // The count is compared with its earlier value, so the test does not depend on what the fixture
  // has created.
  const size_t before = ObjectsNamed("One shot audio");
  RerurezedIrarov::PlaySound(nullptr, "AudioFX/CircleExplosion", 0.5f, 1);
  EXPECT_EQ(ObjectsNamed("One shot audio"), before);
  EXPECT_EQ(engine::Ctx().audio.PlayingCount(), 0);
}

TEST_F(EffectsTest, DelayedSoundLivesUntilItHasPlayed) {
  RerurezedIrarov::PlaySound(nullptr, "AudioFX/CircleExplosion", 0.5f, 1);
  // The object exists from the call on, not only from the moment the delayed sound starts.
  ASSERT_EQ(ObjectsNamed("One shot audio"), 1u);
  const float length = engine::Ctx().resources.LoadClip("AudioFX/CircleExplosion")->duration;
  // Before the delay is over, and while it plays, the object stays.
  const int beforeEnd = static_cast<int>((0.5f + length) * 60) - 2;
  // Stops two frames short of delay plus length: a clip of 1 s would give 1.5 * 60 - 2 = 88
  // frames.
  engine::Engine::RunFrames(beforeEnd);
  EXPECT_EQ(ObjectsNamed("One shot audio"), 1u);
  // Six more frames pass the end by about four, which leaves room for rounding and for the removal
  // itself.
  engine::Engine::RunFrames(6);
  EXPECT_EQ(ObjectsNamed("One shot audio"), 0u);
  EXPECT_TRUE(engine::Ctx().log.Contains("Destroying kamikadze!"));
}

}  // namespace
