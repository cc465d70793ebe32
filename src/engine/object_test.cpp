// Scene objects, templates, scenes, the frame loop, UI touch routing, clocks and the random source.
#include <gtest/gtest.h>

#include <vector>

#include "engine/camera.h"
#include "engine/context.h"
#include "engine/engine.h"
#include "engine/ui.h"

namespace engine {
namespace {

// Checks the engine by building small scenes and reading the results back. Cases that use Ctx()
// first create a ScopedTestContext, and frames run only when a case asks for them, so deferred
// work such as destruction or scene loading can be observed before and after. Counter records how
// often the frame loop starts and updates it. Expected values are plain numbers or come from a
// second route through the engine, compared for equality.
struct Counter : Component {
  ENGINE_COMPONENT(Counter)
  int starts = 0, updates = 0;
  GameObject* buddy = nullptr;  // a reference inside the same tree
  void Start() override { ++starts; }
  void Update() override { ++updates; }
  // An unset buddy, or one outside the copied tree, is not a key of the map and stays as it is.
  void RemapReferences(const ObjectMap& map) override {
    if (auto it = map.find(buddy); it != map.end()) buddy = it->second;
  }
};

TEST(Transform, ChildFollowsParentAndKeepsItsWorldPlaceWhenReparented) {
  ScopedTestContext ctx;
  Scene& scene = *Ctx().scenes.Current();
  GameObject* board = scene.CreateObject("board");
  board->transform().localPosition = {2, 1, 0};
  GameObject* cell = board->CreateChild("cell");
  cell->transform().localPosition = {1, 0, 1};
  board->transform().localRotation = 90;
  // The board's quarter turn takes the local (1, 0) to (0, 1); adding the board's (2, 1) gives (2,
  // 2), and z is 0 + 1.
  const Vector3 p = cell->transform().position();
  EXPECT_NEAR(p.x, 2, 1e-5);
  EXPECT_NEAR(p.y, 2, 1e-5);
  EXPECT_NEAR(p.z, 1, 1e-5);
  GameObject* other = scene.CreateObject("other");
  other->transform().localPosition = {-5, 0, 0};
  // The world place is kept by default, so under a parent at x = -5 the local x becomes 7 and the
  // local rotation 90.
  cell->SetParent(other);
  EXPECT_EQ(cell->parent(), other);
  EXPECT_NEAR(cell->transform().position().x, 2, 1e-5);
  EXPECT_NEAR(cell->transform().position().y, 2, 1e-5);
  EXPECT_NEAR(cell->transform().rotation(), 90, 1e-4);
  EXPECT_TRUE(board->children().empty());
  // Clockwise by 90 about the world origin, (2, 2) goes to (2, -2) and the rotation of 90 returns
  // to 0.
  cell->transform().RotateAround({0, 0, 0}, -90);
  EXPECT_NEAR(cell->transform().position().x, 2, 1e-5);
  EXPECT_NEAR(cell->transform().position().y, -2, 1e-5);
  EXPECT_NEAR(cell->transform().EulerZ(), 0, 1e-4);
}

// A turn about a world point under a moved, turned and scaled parent (and on a root) lands where
// reading the world position, turning it and setting it back does, to the bit.
TEST(Transform, TurningAboutAPointIsReadTurnAndSetBack) {
  ScopedTestContext ctx;
  Scene& scene = *Ctx().scenes.Current();
  GameObject* parent = scene.CreateObject("parent");
  parent->transform().localPosition = {2, 1, 0.5f};
  parent->transform().localRotation = 30;
  parent->transform().localScale = {2, 0.5f, 1};
  // One round has a parent and one works on roots, covering both branches of TurnAbout::Apply. The
  // cast gives both entries one type, without which the list's type could not be deduced.
  for (GameObject* under : {parent, static_cast<GameObject*>(nullptr)}) {
    GameObject* turned = under ? under->CreateChild("turned") : scene.CreateObject("turned");
    GameObject* twin = under ? under->CreateChild("twin") : scene.CreateObject("twin");
    for (GameObject* o : {turned, twin}) {
      o->transform().localPosition = {1.5f, -0.7f, 0.3f};
      o->transform().localRotation = 10;
    }
    const Vector3 point{-3.25f, 0.5f, 0};
    // The turns add up on the same pair: the local rotation goes from 10 to -50, -32.5 and 57.5,
    // so a difference in an early step carries into the later ones.
    for (const float degrees : {-60.0f, 17.5f, 90.0f}) {
      turned->transform().RotateAround(point, degrees);
      const Vector3 pos = twin->transform().position();
      const Vector2 r = mathf::Rotate({pos.x - point.x, pos.y - point.y}, degrees);
      twin->transform().SetPosition({point.x + r.x, point.y + r.y, pos.z});
      twin->transform().localRotation += degrees;
      const Transform &a = turned->transform(), &b = twin->transform();
      EXPECT_EQ(a.localPosition.x, b.localPosition.x);
      EXPECT_EQ(a.localPosition.y, b.localPosition.y);
      EXPECT_EQ(a.localPosition.z, b.localPosition.z);
      EXPECT_EQ(a.localRotation, b.localRotation);
    }
  }
}

// One pass turning many objects lands each where its own RotateAround would, to the bit, also
// when the pass turns a parent between its children, or their grandparent (a root), and roots.
TEST(Transform, TurningManyInOnePassIsTurningEachAlone) {
  ScopedTestContext ctx;
  Scene& scene = *Ctx().scenes.Current();
  auto build = [&](const char* name) {
    GameObject* top = scene.CreateObject(name);
    top->transform().localPosition = {2, 1, 0.5f};
    top->transform().localRotation = 30;
    top->transform().localScale = {2, 0.5f, 1};
    GameObject* mid = top->CreateChild("mid");
    mid->transform().localPosition = {-1, 0.25f, 0};
    mid->transform().localRotation = -45;
    // The order exercises the kept parent: a, b and c switch between top and mid, d follows mid's
    // own turn, and f follows the turn of top, a root above the kept mid, where stale values would
    // show.
    std::vector<GameObject*> order{top->CreateChild("a"), mid->CreateChild("b"), top->CreateChild("c"), mid,
                                   mid->CreateChild("d"), top, mid->CreateChild("f"), top->CreateChild("e"),
                                   scene.CreateObject("root")};
    for (size_t i = 0; i < order.size(); ++i)
      if (order[i] != mid && order[i] != top) {
        order[i]->transform().localPosition = {1.5f - 0.3f * static_cast<float>(i), -0.7f, 0.3f};
        order[i]->transform().localRotation = 10;
      }
    return order;
  };
  const std::vector<GameObject*> pass = build("pass"), alone = build("alone");
  const Vector3 point{-3.25f, 0.5f, 0};
  for (const float degrees : {-60.0f, 17.5f}) {
    // One TurnAbout serves the whole pass, while RotateAround below builds a new one per object
    // and so starts with no kept parent.
    TurnAbout turn(point, degrees);
    for (GameObject* o : pass) turn.Apply(o->transform());
    for (GameObject* o : alone) o->transform().RotateAround(point, degrees);
    for (size_t i = 0; i < pass.size(); ++i) {
      const Transform &a = pass[i]->transform(), &b = alone[i]->transform();
      EXPECT_EQ(a.localPosition.x, b.localPosition.x) << i;
      EXPECT_EQ(a.localPosition.y, b.localPosition.y) << i;
      EXPECT_EQ(a.localPosition.z, b.localPosition.z) << i;
      EXPECT_EQ(a.localRotation, b.localRotation) << i;
    }
  }
}

TEST(Objects, FindByPathAndComponentsInHierarchyOrder) {
  ScopedTestContext ctx;
  Scene& scene = *Ctx().scenes.Current();
  GameObject* root = scene.CreateObject("root");
  GameObject* a = root->CreateChild("a");
  GameObject* b = a->CreateChild("b");
  GameObject* c = root->CreateChild("c");
  auto* cb = b->AddComponent<Counter>();
  auto* cc = c->AddComponent<Counter>();
  EXPECT_EQ(scene.Find("root/a/b"), b);
  EXPECT_EQ(root->Find("a/b"), b);
  EXPECT_EQ(root->Find("a/x"), nullptr);
  EXPECT_EQ(root->GetComponentsInChildren<Counter>(), (std::vector<Counter*>{cb, cc}));
  // Only a's own flag changes, yet b drops out too because the walk skips the whole inactive
  // subtree.
  a->SetActive(false);
  EXPECT_EQ(root->GetComponentsInChildren<Counter>(), (std::vector<Counter*>{cc}));
  EXPECT_EQ(root->GetComponentsInChildren<Counter>(true).size(), 2u);
  EXPECT_FALSE(b->activeInHierarchy());
}

// Look-ups by a base class, by a second base (the pointer moves) and by a class the component is
// not, each asked again once the answer for the component's type is remembered.
struct Listener {
  virtual ~Listener() = default;
  int heard = 0;
};
// The macro is repeated so that Clone makes a Loud; the inherited one would copy only the Counter
// part.
struct Loud : Counter {
  ENGINE_COMPONENT(Loud)
};
// Component comes first, so the Listener part lies at a non-zero offset that the cast table has to
// add.
struct Heard : Component, Listener {
  ENGINE_COMPONENT(Heard)
};

TEST(Objects, ComponentLookUpsByBaseSecondBaseAndOtherClass) {
  ScopedTestContext ctx;
  GameObject* o = Ctx().scenes.Current()->CreateObject("o");
  auto* heard = o->AddComponent<Heard>();
  auto* loud = o->AddComponent<Loud>();
  // None of these classes is final, so look-ups go through the cast table: a type's first question
  // runs dynamic_cast and stores the answer, and later rounds read it. Heard precedes Loud in the
  // list, so a search for Counter also meets a remembered miss.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(o->GetComponent<Counter>(), loud);
    Listener* listener = o->GetComponent<Listener>();
    ASSERT_EQ(listener, static_cast<Listener*>(heard));
    EXPECT_NE(static_cast<void*>(listener), static_cast<void*>(heard));  // a second base sits elsewhere
    ++listener->heard;
    EXPECT_EQ(o->GetComponent<Loud>(), loud);
    EXPECT_EQ(o->GetComponent<Heard>(), heard);
    EXPECT_EQ(o->GetComponentsInChildren<Counter>(), (std::vector<Counter*>{loud}));
    EXPECT_EQ(o->GetComponentsInChildren<Listener>(), (std::vector<Listener*>{heard}));
    EXPECT_EQ(ComponentCast<Loud>(heard), nullptr);
    // Null is answered before typeid, which would throw std::bad_typeid for it.
    EXPECT_EQ(ComponentCast<Listener>(nullptr), nullptr);
  }
  EXPECT_EQ(heard->heard, 3);
}

TEST(Objects, TemplatesCopyTheirTreeAndRemapInnerReferences) {
  ScopedTestContext ctx;
  Scene& scene = *Ctx().scenes.Current();
  GameObject* tmpl = scene.CreateTemplate("piece");
  GameObject* child = tmpl->CreateChild("part");
  auto* counter = tmpl->AddComponent<Counter>();
  counter->buddy = child;
  child->transform().localPosition = {1, 0, 0};
  GameObject* copy = Instantiate(*tmpl, {3, 4, 0});
  ASSERT_NE(copy, tmpl);
  auto* copied = copy->GetComponent<Counter>();
  ASSERT_NE(copied, nullptr);
  // A plain copy of the pointer would still lead to the template's part; the remap replaces it
  // with the copy's.
  EXPECT_EQ(copied->buddy, copy->Find("part"));
  EXPECT_NEAR(copy->Find("part")->transform().position().x, 4, 1e-5);
  // Templates never run; copies do, starting once.
  Engine::RunFrames(3);
  EXPECT_EQ(counter->updates, 0);
  // Start and the first Update fall in the same frame: three frames give one start and three
  // updates.
  EXPECT_EQ(copied->starts, 1);
  EXPECT_EQ(copied->updates, 3);
}

TEST(Objects, DestroyTakesEffectAtTheEndOfTheFrameAndRefsNoticeIt) {
  ScopedTestContext ctx;
  Scene& scene = *Ctx().scenes.Current();
  GameObject* o = scene.CreateObject("doomed");
  o->CreateChild("kid");
  Ref<GameObject> ref(o);
  Destroy(o);
  EXPECT_FALSE(ref);  // already gone for game code
  EXPECT_EQ(scene.roots().size(), 1u);  // memory stays until the frame ends
  Engine::RunFrame();
  EXPECT_TRUE(scene.roots().empty());
  EXPECT_FALSE(ref);
}

TEST(Scenes, LoadingIsDeferredToTheEndOfTheFrameAndUnknownNamesAreLogged) {
  ScopedTestContext ctx;
  ExpectLoggedErrors("Scene not found: nowhere");
  int built = 0;
  Ctx().scenes.Register("one", [&](Scene& s) {
    ++built;
    s.CreateObject("thing")->AddComponent<Counter>();
  });
  Ctx().scenes.LoadScene("one");
  EXPECT_EQ(built, 0);
  Engine::RunFrame();
  EXPECT_EQ(built, 1);
  EXPECT_EQ(Ctx().scenes.CurrentName(), "one");
  Ctx().scenes.LoadScene("nowhere");
  // An unknown name is reported at the call, before a frame runs, and the current scene stays.
  EXPECT_TRUE(Ctx().log.Contains("Scene not found: nowhere"));
  Engine::RunFrame();
  EXPECT_EQ(Ctx().scenes.CurrentName(), "one");
}

TEST(Scenes, KeptObjectsSurviveASceneChange) {
  ScopedTestContext ctx;
  Ctx().scenes.Register("a", [](Scene& s) { s.CreateObject("music")->AddComponent<Counter>(); });
  Ctx().scenes.Register("b", [](Scene&) {});
  Ctx().scenes.LoadSceneNow("a");
  GameObject* music = Ctx().scenes.Current()->Find("music");
  Ctx().scenes.DontDestroyOnLoad(music);
  Ctx().scenes.LoadSceneNow("b");
  Engine::RunFrame();
  EXPECT_EQ(Ctx().scenes.Persistent()->Find("music"), music);
  // LoadSceneNow runs no Update, so the single RunFrame accounts for the count of 1.
  EXPECT_EQ(music->GetComponent<Counter>()->updates, 1);
}

TEST(Ui, ATouchThatBeginsOnAButtonClicksItOnReleaseAndIsHiddenFromTheGame) {
  ScopedTestContext ctx;
  Ctx().screen = {1080, 1920};
  GameObject* canvas = Ctx().scenes.Current()->CreateObject("canvas");
  canvas->AddComponent<UiRect>()->stretch = true;
  GameObject* b = canvas->CreateChild("button");
  auto* r = b->AddComponent<UiRect>();
  r->anchor = {0.5f, 0.5f};
  r->size = {200, 100};
  b->AddComponent<UiImage>();
  int clicks = 0;
  b->AddComponent<UiButton>()->onClick = [&] { ++clicks; };

  Input& in = Ctx().input;
  // Half of 1080 by 1920 is (540, 960), the button's centre, so finger 1 lands on it and finger 2,
  // at (100, 100), misses.
  in.SetTouches({{1, TouchPhase::Began, {540, 960}, {}}, {2, TouchPhase::Began, {100, 100}, {}}});
  Engine::RunFrame();
  EXPECT_EQ(clicks, 0);
  in.SetTouches({{1, TouchPhase::Ended, {545, 962}, {}}, {2, TouchPhase::Moved, {120, 100}, {20, 0}}});
  // Called directly instead of through a frame, so the touches left for the game can be read
  // straight after.
  Ctx().ui.Process(in, Engine::LiveScenes());
  ASSERT_EQ(in.touches().size(), 1u);  // the button's finger is the UI's
  EXPECT_EQ(in.touches()[0].fingerId, 2);
  EXPECT_EQ(clicks, 1);
}

TEST(Camera, ScreenAndWorldRoundTrip) {
  ScopedTestContext ctx;
  Ctx().screen = {540, 960};
  GameObject* o = Ctx().scenes.Current()->CreateObject("cam");
  auto* cam = o->AddComponent<Camera>();
  cam->orthographicSize = 10;
  o->transform().localPosition = {0, 2, -10};
  EXPECT_NEAR(cam->aspect(), 0.5625f, 1e-6);
  const Vector3 s = cam->WorldToScreenPoint({0, 2, 0});
  EXPECT_NEAR(s.x, 270, 1e-3);
  EXPECT_NEAR(s.y, 480, 1e-3);
  const Vector3 w = cam->ScreenToWorldPoint(cam->WorldToScreenPoint({3.5f, -4, 0}));
  EXPECT_NEAR(w.x, 3.5f, 1e-4);
  EXPECT_NEAR(w.y, -4, 1e-4);
  // An orthographicSize of 10 is half the view height, so 960 pixels cover 20 units, 48 each.
  EXPECT_NEAR(cam->PixelsPerUnit(), 48, 1e-4);
}

TEST(Clocks, TicksRoundTripThroughTheirTextForm) {
  // A tick is 100 nanoseconds, so 1234567 ticks are the .1234567 seconds in the text.
  const int64_t t = ticks::FromDate(2026, 12, 23, 6, 53, 57) + 1234567;
  EXPECT_EQ(ticks::ToIsoText(t), "2026-12-23T06:53:57.1234567");
  int64_t back = 0;
  ASSERT_TRUE(ticks::FromIsoText(ticks::ToIsoText(t), back));
  EXPECT_EQ(back, t);
  EXPECT_EQ(ticks::FromDate(1970, 1, 1), ticks::UnixEpoch);
  EXPECT_FALSE(ticks::FromIsoText("23/12/2026 06:53", back));
  EXPECT_FALSE(ticks::FromIsoText("2026-13-01T00:00:00", back));
}

TEST(Clocks, FrameClockCountsWholeFramesAndWaitsWithATolerance) {
  FrameClock c;
  c.Advance(36);
  EXPECT_DOUBLE_EQ(c.Time(), 0.6);
  // The sum equals 0.6 but for rounding, which the tolerance absorbs; one whole frame more, below,
  // is still refused.
  EXPECT_TRUE(c.Reached(1.0 / 60 * 7 + 0.6 - 7.0 / 60));  // sums of floats land on their frame
  EXPECT_FALSE(c.Reached(0.6 + 1.0 / 60));
}

TEST(RandomSource, SameSeedSameDrawsAndRangesHold) {
  Random a(42), b(42);
  // Both sources make the same draws in the same order, integer then float, or their sequences
  // would drift apart. The integer upper bound is excluded, the float one allowed.
  for (int i = 0; i < 1000; ++i) {
    const int x = a.Range(0, 7);
    EXPECT_EQ(x, b.Range(0, 7));
    EXPECT_GE(x, 0);
    EXPECT_LT(x, 7);
    const float f = a.Range(0.5f, 1.0f);
    EXPECT_EQ(f, b.Range(0.5f, 1.0f));
    EXPECT_GE(f, 0.5f);
    EXPECT_LE(f, 1.0f);
  }
  EXPECT_EQ(a.Range(5, 5), 5);
}

}  // namespace
}  // namespace engine
