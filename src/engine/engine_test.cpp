// The frame loop's update lists: whatever the scene's tree goes through, every live component
// starts once and updates in hierarchy order, as a walk over every object would run them.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/context.h"
#include "engine/engine.h"

namespace engine {
namespace {

std::vector<std::string>* calls = nullptr;

struct Updating : Component {
  ENGINE_COMPONENT(Updating)
  int id = 0;
  void Start() override { calls->push_back("s" + std::to_string(id)); }
  void Update() override { calls->push_back("u" + std::to_string(id)); }
};

// Only a start hook: the loop visits it once.
struct StartOnly : Component {
  ENGINE_COMPONENT(StartOnly)
  int id = 0;
  void Start() override { calls->push_back("s" + std::to_string(id)); }
};

// Neither hook, like a drawable.
struct Plain : Component {
  ENGINE_COMPONENT(Plain)
};

// What a walk over every live object at the frame's start would call, in order.
std::vector<std::string> Expected(const std::vector<Scene*>& scenes) {
  std::vector<Component*> live;
  for (Scene* s : scenes)
    for (const auto& root : s->roots())
      root->VisitHierarchy(false, [&](const GameObject& o) {
        for (const auto& c : o.components())
          if (c->enabled) live.push_back(c.get());
        return true;
      });
  std::vector<std::string> out;
  for (Component* c : live)
    if (!c->started()) {
      if (auto* u = dynamic_cast<Updating*>(c)) out.push_back("s" + std::to_string(u->id));
      if (auto* s = dynamic_cast<StartOnly*>(c)) out.push_back("s" + std::to_string(s->id));
    }
  for (Component* c : live)
    if (auto* u = dynamic_cast<Updating*>(c)) out.push_back("u" + std::to_string(u->id));
  return out;
}

TEST(FrameLoop, UpdateListsFollowEveryChangeOfTheTree) {
  ScopedTestContext ctx;
  std::vector<std::string> log;
  calls = &log;
  Scene& scene = *Ctx().scenes.Current();
  std::mt19937 rng(7);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::vector<Ref<GameObject>> objects;
  int nextId = 0;
  auto addComponent = [&](GameObject* o) {
    switch (pick(3)) {
      case 0: o->AddComponent<Updating>()->id = nextId++; break;
      case 1: o->AddComponent<StartOnly>()->id = nextId++; break;
      default: o->AddComponent<Plain>(); break;
    }
  };
  for (int i = 0; i < 4; ++i) objects.push_back(scene.CreateObject("root"));
  for (int frame = 0; frame < 400; ++frame) {
    for (int change = 0; change < 3; ++change) {
      std::erase_if(objects, [](const Ref<GameObject>& o) { return !o; });
      if (objects.empty()) objects.push_back(scene.CreateObject("root"));
      GameObject* o = objects[static_cast<size_t>(pick(static_cast<int>(objects.size())))].get();
      switch (pick(9)) {
        case 0:
        case 1: objects.push_back(o->CreateChild("child")); break;
        case 2: addComponent(o); break;
        case 3:
          if (!o->components().empty()) o->RemoveComponent(o->components().front().get());
          break;
        case 4: {
          GameObject* to = objects[static_cast<size_t>(pick(static_cast<int>(objects.size())))].get();
          o->SetParent(pick(4) == 0 ? nullptr : to);
          break;
        }
        case 5: o->SetActive(!o->activeSelf()); break;
        case 6:
          if (!o->components().empty()) o->components().back()->enabled = !o->components().back()->enabled;
          break;
        case 7:
          if (pick(3) == 0) objects.push_back(Instantiate(*o, {0, 0, 0}, 0, pick(2) ? o->parent() : nullptr));
          break;
        case 8:
          if (pick(4) == 0 && objects.size() > 6) Destroy(o);
          break;
      }
    }
    // Destruction takes effect at a frame's end.
    Engine::RunFrame();
    log.clear();
    const std::vector<std::string> expected = Expected(Engine::LiveScenes());
    Engine::RunFrame();
    ASSERT_EQ(log, expected) << "frame " << frame;
    log.clear();
  }
  calls = nullptr;
}

// An update earlier in the frame that takes a later object out of the active tree (by turning it
// or an ancestor off, or by moving it under an inactive object) keeps that object's update out of
// this frame; one that leaves the tree as it was does not.
TEST(FrameLoop, AnUpdateThatTakesALaterObjectOutOfTheActiveTreeSkipsItsUpdate) {
  struct Acting : Component {
    ENGINE_COMPONENT(Acting)
    std::function<void()> act;
    void Update() override {
      if (act) act();
      act = nullptr;
    }
  };
  enum class Change { None, Self, Ancestor, MovedUnderInactive };
  for (const Change change : {Change::None, Change::Self, Change::Ancestor, Change::MovedUnderInactive}) {
    ScopedTestContext ctx;
    std::vector<std::string> log;
    calls = &log;
    Scene& scene = *Ctx().scenes.Current();
    GameObject* first = scene.CreateObject("first");
    auto* acting = first->AddComponent<Acting>();
    GameObject* holder = scene.CreateObject("holder");
    GameObject* later = holder->CreateChild("later");
    later->AddComponent<Updating>()->id = 1;
    GameObject* off = scene.CreateObject("off");
    off->SetActive(false);
    Engine::RunFrame();
    log.clear();
    acting->act = [&] {
      switch (change) {
        case Change::None: first->SetActive(true); break;
        case Change::Self: later->SetActive(false); break;
        case Change::Ancestor: holder->SetActive(false); break;
        case Change::MovedUnderInactive: later->SetParent(off); break;
      }
    };
    Engine::RunFrame();
    EXPECT_EQ(log, change == Change::None ? std::vector<std::string>{"u1"} : std::vector<std::string>{})
        << static_cast<int>(change);
    calls = nullptr;
  }
}

TEST(FrameLoop, AComponentWithoutHooksIsStartedOnceAndThenLeftAlone) {
  ScopedTestContext ctx;
  std::vector<std::string> log;
  calls = &log;
  GameObject* board = Ctx().scenes.Current()->CreateObject("board");
  for (int i = 0; i < 50; ++i) board->CreateChild("cell")->AddComponent<Plain>();
  auto* late = board->CreateChild("late");
  Engine::RunFrames(2);
  for (const auto& cell : board->children()) EXPECT_TRUE(cell->components().empty() || cell->components()[0]->started());
  // A hook added later in the quiet subtree still runs.
  late->AddComponent<Updating>()->id = 1;
  Engine::RunFrames(2);
  EXPECT_EQ(log, (std::vector<std::string>{"s1", "u1", "u1"}));
  calls = nullptr;
}

// An object destroyed before the frame's walk (a popup a button press closed, say) takes only its
// own subtree out of the frame; the older runs' walk, which replays keep, also lost the rest of its
// root.
TEST(FrameLoop, AnObjectDestroyedBeforeTheWalkTakesOnlyItsOwnSubtreeOutOfTheFrame) {
  struct Case {
    bool stopsAtDestroyed;
    std::vector<std::string> updated;
  };
  for (const Case& k : {Case{false, {"u1", "u4", "u5", "u6"}}, Case{true, {"u1", "u6"}}}) {
    ScopedTestContext ctx;
    std::vector<std::string> log;
    calls = &log;
    Scene& scene = *Ctx().scenes.Current();
    scene.walkStopsAtDestroyed = k.stopsAtDestroyed;
    // root: 1, popup (2, its child 3), after it 4 and 5 one level up; another root: 6.
    GameObject* root = scene.CreateObject("root");
    root->AddComponent<Updating>()->id = 1;
    GameObject* holder = root->CreateChild("holder");
    GameObject* popup = holder->CreateChild("popup");
    popup->AddComponent<Updating>()->id = 2;
    popup->CreateChild("button")->AddComponent<Updating>()->id = 3;
    holder->CreateChild("after")->AddComponent<Updating>()->id = 4;
    root->CreateChild("later")->AddComponent<Updating>()->id = 5;
    scene.CreateObject("other")->AddComponent<Updating>()->id = 6;
    Engine::RunFrame();
    log.clear();
    Destroy(popup);
    Engine::RunFrame();
    EXPECT_EQ(log, k.updated) << (k.stopsAtDestroyed ? "older runs' walk" : "walk");
    // Gone at the frame's end; the next frame runs everyone left.
    log.clear();
    Engine::RunFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"u1", "u4", "u5", "u6"}));
    calls = nullptr;
  }
}

}  // namespace
}  // namespace engine
