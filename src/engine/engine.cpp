// The frame loop.
#include "engine/engine.h"

#include <exception>

namespace engine {

bool Engine::Collect(GameObject& o, std::vector<Component*>& out, bool stopAtDestroyed) {
  // Same order as a depth-first walk; subtrees with nothing to start or update are not entered.
  if (!o.active_ || o.frameWork_ == 0) return true;
  if (o.destroying()) return !stopAtDestroyed;
  for (const auto& comp : o.components_)
    if (comp->enabled && !comp->frameDone_) out.push_back(comp.get());
  if (o.workChildrenDirty_) {
    o.workChildren_.clear();
    for (const auto& child : o.children_)
      if (child->frameWork_ != 0) o.workChildren_.push_back(child.get());
    o.workChildrenDirty_ = false;
  }
  for (GameObject* child : o.workChildren_)
    if (!Collect(*child, out, stopAtDestroyed)) return false;
  return true;
}

std::vector<Scene*> Engine::LiveScenes() {
  Context& c = Ctx();
  return {c.scenes.Persistent(), c.scenes.Current()};
}

void Engine::RunFrame() {
  Context& c = Ctx();
  c.clock.Advance();
  // Answers of outside services that came in off the main loop run here, before the updates.
  if (c.services.gameServices) c.services.gameServices->Poll();
  // The lists' buffers are kept from frame to frame (a frame run inside a frame takes fresh ones).
  static thread_local std::vector<Scene*> spareScenes;
  std::vector<Scene*> scenes = std::move(spareScenes);
  scenes.assign({c.scenes.Persistent(), c.scenes.Current()});
  c.ui.Process(c.input, scenes);

  // Snapshot: objects made during this frame start on the next one. Destruction waits for the
  // end of the frame, so every pointer in the snapshot stays valid.
  static thread_local std::vector<Component*> spare;
  std::vector<Component*> live = std::move(spare);
  live.clear();
  const bool stopAtDestroyed = c.scenes.Current() && c.scenes.Current()->walkStopsAtDestroyed;
  for (Scene* s : scenes)
    for (const auto& root : s->roots()) Collect(*root, live, stopAtDestroyed);
  // The walk enters only active objects, so what it collected is active in the hierarchy until an
  // activation or a parent changes.
  const uint64_t collectedAt = GameObject::HierarchyChanges();
  auto guarded = [&](Component* comp, bool start) {
    try {
      if (start)
        comp->Start();
      else
        comp->Update();
    } catch (const std::exception& e) {
      c.log.Error(std::string(start ? "Start" : "Update") + " failed on " + comp->gameObject()->name + ": " + e.what());
    }
  };
  for (Component* comp : live)
    if (!comp->started_ && !comp->gameObject()->destroying()) {
      comp->started_ = true;
      guarded(comp, true);
    }
  for (Component* comp : live)
    if (comp->enabled && !comp->gameObject()->destroying() &&
        (GameObject::HierarchyChanges() == collectedAt || comp->gameObject()->activeInHierarchy())) {
      guarded(comp, false);
      if (comp->noUpdate_ && comp->started_ && !comp->frameDone_) {
        comp->frameDone_ = true;
        comp->gameObject()->AddFrameWork(-1);
      }
    }

  spare = std::move(live);
  spareScenes = std::move(scenes);

  c.sequences.ResumeAll();
  c.audio.Update();
  c.scenes.FlushDestroyed();
  c.scenes.ApplyPendingLoad();
  c.input.EndFrame();
}

void Engine::RunFrames(int frames) {
  for (int i = 0; i < frames; ++i) RunFrame();
}

}  // namespace engine
