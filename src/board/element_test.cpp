// Elements, containers and cells: deltas, rotation of deltas, moves, lumps and occupancy.
#include "board/element.h"

#include <gtest/gtest.h>

#include "engine/context.h"
#include "engine/engine.h"

namespace {

// Exercises elements, containers and cells against a real scene held by a test context. Most
// container tests build their objects through MakeContainer, then compare grid coordinates with
// world positions or with the elements found in the hierarchy. The plume test builds a template
// instead, and the cell test works on plain scene objects.
struct ElementTest : ::testing::Test {
  // Must stay declared before scene, whose initializer reads the current scene from this context.
  engine::ScopedTestContext ctx;
  engine::Scene& scene = *engine::Ctx().scenes.Current();

  ElementContainer* MakeContainer(int x, int y, std::vector<CellTransform> deltas) {
    auto* o = scene.CreateObject("container");
    auto* c = o->AddComponent<ElementContainer>();
    c->m_X = x;
    c->m_Y = y;
    for (const auto& d : deltas) {
      // Each element gets its own child object, so the child index equals the index in deltas, and
      // one element can be switched off or placed without touching the container.
      auto* e = o->CreateChild("e")->AddComponent<Element>();
      e->Xdelta = d.X;
      e->Ydelta = d.Y;
    }
    return c;
  }
};

TEST_F(ElementTest, TransformTurnsTheDeltas) {
  Element e;
  e.Xdelta = 1;
  e.Ydelta = -1;
  EXPECT_EQ(e.GetTransform(0), CellTransform(1, -1));
  EXPECT_EQ(e.GetTransform(60), CellTransform(1, 0));
  EXPECT_EQ(e.GetTransform(-60), CellTransform(0, -1));
  // Only turns that map the hexagonal grid onto itself have a result, and 30 degrees is not one.
  EXPECT_THROW(e.GetTransform(30), std::invalid_argument);
}

TEST_F(ElementTest, LumpOnlyOnceAndOnlyOnShapes) {
  Element e;
  EXPECT_FALSE(e.HaveLump());
  e.SaveLump();
  EXPECT_TRUE(e.HaveLump());
  try {
    e.SaveLump();
    FAIL() << "second lump accepted";
  } catch (const std::logic_error& err) {
    EXPECT_STREQ(err.what(), "This object can not have Lump!");
  }
  Element ext;
  ext.ElementType = Element::TypeEnum::extension;
  EXPECT_THROW(ext.SaveLump(), std::logic_error);
  // The type check comes before the write, so a refused call leaves the flag as it was.
  EXPECT_FALSE(ext.HaveLump());
}

TEST_F(ElementTest, MoveChangesCoordinatesNotScreen) {
  auto* c = MakeContainer(0, -9, {{0, 0}});
  c->ArrangeOnScreen({});
  const engine::Vector3 before = c->transform().position();
  c->Move({0, 1});
  c->Move({0, 1});
  EXPECT_EQ(c->Coords(), CellTransform(0, -7));
  // Two moves took Y from -9 to -7, yet the transform keeps its place until the next
  // ArrangeOnScreen.
  EXPECT_EQ(c->transform().position(), before);
  c->ArrangeOnScreen({});
  // With X and the origin at 0, grid Y -7 lands at world y 7: the two axes run in opposite
  // directions.
  EXPECT_FLOAT_EQ(c->transform().position().y, 7.0f);
}

TEST_F(ElementTest, ChildCoordinatesAndArrangement) {
  auto* c = MakeContainer(2, -5, {{0, 0}, {1, -1}});
  EXPECT_EQ(c->GetChildCoordinates(), (std::vector<CellTransform>{{2, -5}, {3, -6}}));
  EXPECT_EQ(c->GetChildCoordinates([](const Element& e) { return e.Xdelta == 1; }),
            (std::vector<CellTransform>{{3, -6}}));
  c->ArrangeOnScreen({10, 0, 0});
  // Needs the container placed first, because the children are laid out from its world position.
  c->ArrangeChild();
  const auto elements = c->Elements();
  ASSERT_EQ(elements.size(), 2u);
  // Container (2,-5) plus deltas (1,-1) is cell (3,-6). Converting it in one go must agree with
  // the two-stage placement, up to float rounding.
  const engine::Vector3 expected = CellTransform(3, -6).ToWorldCoordinates({10, 0, 0});
  EXPECT_NEAR(elements[1]->transform().position().x, expected.x, 1e-5);
  EXPECT_NEAR(elements[1]->transform().position().y, expected.y, 1e-5);
  EXPECT_EQ(elements[1]->GetAbsolutePosition(*c), CellTransform(3, -6));
  EXPECT_EQ(c->GetCoordinates(*elements[0]), CellTransform(2, -5));
}

TEST_F(ElementTest, InactiveChildrenAreNotElementsOfTheContainer) {
  auto* c = MakeContainer(0, 0, {{0, 0}, {1, 0}});
  c->gameObject()->children()[1]->SetActive(false);
  EXPECT_EQ(c->GetChildCoordinates(), (std::vector<CellTransform>{{0, 0}}));
}

TEST_F(ElementTest, PlumeIsDestroyedAndFollowsCopies) {
  auto* tmpl = scene.CreateTemplate("shape");
  auto* c = tmpl->AddComponent<ElementContainer>();
  c->plume = tmpl->CreateChild("plume");
  auto* copy = engine::Instantiate(*c, {});
  ASSERT_TRUE(copy->plume);
  // The copy has to refer to its own child, not to the template's plume.
  EXPECT_EQ(copy->plume.get(), copy->gameObject()->Find("plume"));
  copy->DestroyPlume();
  EXPECT_FALSE(copy->plume);
  // The reference is cleared at once, but the object leaves the hierarchy only when a frame has
  // run.
  engine::Engine::RunFrame();
  EXPECT_EQ(copy->gameObject()->Find("plume"), nullptr);
  EXPECT_NE(tmpl->Find("plume"), nullptr);
}

TEST_F(ElementTest, CellKeepsOneOccupantAndItsElement) {
  auto* icon = scene.CreateObject("icon");
  auto* occupant = scene.CreateObject("occupant");
  // Added before SetCellObject, which looks the element up once and stores the pointer.
  auto* e = occupant->AddComponent<Element>();
  Cell cell(icon);
  EXPECT_FALSE(cell.Occupied());
  EXPECT_EQ(cell.GetElement(), nullptr);
  cell.SetCellObject(occupant);
  EXPECT_TRUE(cell.Occupied());
  EXPECT_EQ(cell.GetElement(), e);
  EXPECT_EQ(cell.CellIcon(), icon);
  cell.Clear();
  EXPECT_FALSE(cell.Occupied());
  EXPECT_EQ(cell.GetElement(), nullptr);
  EXPECT_STREQ(CellNotEmptyException(1, -2).what(), "Cell is busy. X = 1, Y = -2");
}

}  // namespace
