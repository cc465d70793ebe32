// The frame loop: UI touch routing, start hooks, update hooks, sequences, audio, then removal of
// destroyed objects and a pending scene load. One call runs one logic frame of 1/60 s.
#pragma once
#include <vector>

#include "engine/context.h"

namespace engine {

class Engine {
 public:
  // Runs one logic frame on the current context. Input for the frame must be set before.
  static void RunFrame();
  // Runs `frames` logic frames with no input.
  static void RunFrames(int frames);
  // The live scenes, persistent first.
  static std::vector<Scene*> LiveScenes();

 private:
  // Appends the components of `o`'s subtree that the frame still visits. A destroyed object's
  // subtree is left out; with `stopAtDestroyed` (older runs' walk) it also ends its root's walk:
  // false stops the walk.
  static bool Collect(GameObject& o, std::vector<Component*>& out, bool stopAtDestroyed);
};

}  // namespace engine
