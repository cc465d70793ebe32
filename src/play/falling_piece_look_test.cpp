// The falling piece's look: it comes in with its appearance in the frame it is made, and a soft
// trail rises behind it, drawn under it; neither reaches the board, the ghost or the calm mode's
// screen where they should not.
#include <gtest/gtest.h>

#include <set>

#include "play/game_scene_testing.h"
#include "presentation/animator.h"
#include "presentation/effects.h"
#include "presentation/element_plume.h"
#include "services/settings_controller.h"

namespace {

using Assets::Scripts::SettingsController;

struct FallingPieceLook : ::testing::Test, GameTestScene {
  void Begin() { Start({.id = 5, .zone = 7, .steps = {Step{0, {}}, Step{500, {}}}}); }
  ElementContainer* Piece() const { return controller->m_activeShape; }
  ElementPlume* Plume(const ElementContainer* c) const {
    return c && c->plume ? c->plume->GetComponent<ElementPlume>() : nullptr;
  }
  static float Alpha(const Element& e) { return e.gameObject()->GetComponent<engine::SpriteRenderer>()->color.a; }
};

TEST_F(FallingPieceLook, ThePlumeRisesBehindEachColumnUnderThePieceAndLongerWhenDropped) {
  Begin();
  // The second piece of every run stands on three columns.
  DropAndLand();
  ASSERT_TRUE(Settle());
  ASSERT_EQ(spawner->LastGeneratedShapeName(), "Arc");
  ElementPlume* plume = Plume(Piece());
  ASSERT_NE(plume, nullptr);
  EXPECT_TRUE(plume->gameObject()->IsDescendantOf(Piece()->gameObject()));
  // The trail is no part of the piece: its elements are the shape's own.
  EXPECT_EQ(Piece()->gameObject()->GetComponentsInChildren<Element>(true).size(), Piece()->Elements().size());
  EXPECT_TRUE(plume->gameObject()->GetComponentsInChildren<Element>(true).empty());
  Frames(2);
  for (const char* what : {"at the level's pace", "dropped"}) {
    SCOPED_TRACE(what);
    std::set<long> columns;
    float top = -1e9f, z = 0;
    for (const Element* e : Piece()->Elements()) {
      columns.insert(std::lround(e->transform().position().x * 100));
      top = std::max(top, e->transform().position().y);
      z = e->transform().position().z;
    }
    const std::vector<engine::GameObject*> strips = plume->VisibleStrips();
    ASSERT_EQ(columns.size(), 3u);
    ASSERT_EQ(strips.size(), columns.size());
    for (engine::GameObject* s : strips) {
      EXPECT_TRUE(columns.count(std::lround(s->transform().position().x * 100)));
      EXPECT_GT(s->transform().position().y, top - 1e-3f);  // behind: above the piece, as it falls down
      EXPECT_GT(s->transform().position().z, z);            // drawn before the piece: under it
      EXPECT_NE(s->GetComponent<engine::SpriteRenderer>()->sprite, nullptr);
    }
    if (std::string(what) == "dropped") break;
    EXPECT_NEAR(plume->Length(), ElementPlume::RestLength, 0.05f);
    controller->DropDown();
    Frames(12);
    EXPECT_GT(plume->Length(), ElementPlume::RestLength + 1.0f);
  }
  // The ghost carries no trail; the landed piece leaves none on the board.
  ASSERT_NE(controller->m_ghostShape, nullptr);
  EXPECT_EQ(controller->m_ghostShape->plume.get(), nullptr);
  EXPECT_TRUE(controller->m_ghostShape->gameObject()->GetComponentsInChildren<ElementPlume>(true).empty());
  DropAndLand();
  Frames(1);
  EXPECT_TRUE(board->gameObject()->GetComponentsInChildren<ElementPlume>(true).empty());
  EXPECT_TRUE(board->GetElementsOfType(Element::TypeEnum::plume).empty());
}

TEST_F(FallingPieceLook, CalmMotionShowsNoTrail) {
  SettingsController::SetReducedMotion(true);
  Begin();
  Frames(3);
  ASSERT_NE(Plume(Piece()), nullptr);
  EXPECT_TRUE(Plume(Piece())->VisibleStrips().empty());
  controller->DropDown();
  Frames(5);
  EXPECT_TRUE(Plume(Piece())->VisibleStrips().empty());
}

TEST_F(FallingPieceLook, ANewPieceComesInFromTheFrameItIsMadeAndItsGhostIsWholeAtOnce) {
  for (const bool calm : {false, true}) {
    SCOPED_TRACE(calm ? "calm motion" : "full motion");
    GameTestScene fresh;  // a context of its own for each setting
    SettingsController::SetReducedMotion(calm);
    Begin();
    ElementContainer* piece = Piece();
    ASSERT_NE(piece, nullptr);
    EXPECT_TRUE(piece->OwnAnimationPlayed());
    for (const Element* e : piece->Elements()) {
      const auto* animator = e->gameObject()->GetComponent<Animator>();
      ASSERT_NE(animator, nullptr);
      EXPECT_TRUE(animator->IsPlaying());
      EXPECT_EQ(animator->runtimeAnimatorController,
                anim::ControllerLibrary::Load(calm ? ShapeAppearAnimation::CalmController : ShapeAppearAnimation::Controller));
      EXPECT_LT(Alpha(*e), 0.5f);  // the level's first frame drew it coming in, not whole
      if (!calm) {
        EXPECT_LT(e->transform().localScale.x, 0.9f);
      }
    }
    ASSERT_NE(controller->m_ghostShape, nullptr);
    EXPECT_FALSE(controller->m_ghostShape->gameObject()->GetComponentsInChildren<Element>(true).empty());
    for (const Element* e : controller->m_ghostShape->gameObject()->GetComponentsInChildren<Element>(true)) {
      const auto* animator = e->gameObject()->GetComponent<Animator>();
      EXPECT_TRUE(!animator || !animator->IsPlaying());
      EXPECT_FLOAT_EQ(Alpha(*e), 1.0f);
      EXPECT_FLOAT_EQ(e->transform().localScale.x, 1.0f);
    }
    Frames(20);  // a third of a second
    for (const Element* e : piece->Elements()) {
      // Whole, and with nothing left for the frame loop to visit once it lands.
      EXPECT_EQ(e->gameObject()->GetComponent<Animator>(), nullptr);
      EXPECT_FLOAT_EQ(Alpha(*e), 1.0f);
      EXPECT_FLOAT_EQ(e->transform().localScale.x, 1.0f);
    }
    // A later ghost, made from the piece, does not come in again.
    controller->InvalidateGhost();
    Frames(1);
    for (const Element* e : controller->m_ghostShape->gameObject()->GetComponentsInChildren<Element>(true))
      EXPECT_FLOAT_EQ(Alpha(*e), 1.0f);
  }
}

}  // namespace
