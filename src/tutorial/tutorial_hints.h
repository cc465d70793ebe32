// The hint objects of the guided levels: named children of a parent object, each with a child
// "HintText" whose world-space text fades in and out. Shared by both guided levels.
#pragma once
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/sequence.h"
#include "engine/ui.h"

class GameController;

namespace Assets::Scripts::Tutorial {

class TutorialHints : public engine::Component {
 public:
  engine::GameObject* m_tutorialObjectsParent = nullptr;

  // Each returns the fade to wait for, or an empty sequence when there is nothing to fade (a hint
  // without a text, or a hint that is missing: that one is logged). None of them throws.
  engine::Sequence FadeInAndEnable(const std::string& child, const std::string& textObject);
  engine::Sequence FadeIn(const std::string& child, const std::string& textObject);
  engine::Sequence FadeOut(const std::string& child, const std::string& textObject);
  // Fades out, then deactivates the hint when it has a text.
  engine::Sequence FadeOutAndDisable(std::string child, std::string textObject);
  void DisableObject(const std::string& child);

  // Runs a hint operation's result to its end; an empty one takes until the next frame.
  static engine::Sequence Await(engine::Sequence fade);

 protected:
  TutorialHints() = default;
  TutorialHints(const TutorialHints&) = default;
  void RemapReferences(const engine::ObjectMap& map) override;

 private:
  engine::GameObject& Hint(const std::string& child) const;
  engine::WorldText* Text(const std::string& child, const std::string& textObject) const;
};

// Keeps a hint's backing plate as opaque as its text, so both fade together.
class HintPlate : public engine::Component {
 public:
  ENGINE_COMPONENT(HintPlate)
  engine::WorldText* text = nullptr;
  float opacity = 0.92f;
  void Update() override;
  void RemapReferences(const engine::ObjectMap& map) override;
};

}  // namespace Assets::Scripts::Tutorial

namespace Assets::Scripts::Tutorial {

// Places a hint where it hides neither the falling piece, its ghost, nor the HUD: in the band
// between the HUD at the top and the board's playing zone. While the piece may fall through that
// band (a drop is allowed or under way) the plate narrows to the side of the piece's column, and
// moves to the other side when the piece comes its way. The text shrinks to the plate, as far as
// a phone can read it. Without the scene parts it keeps a fixed height of the screen (a fraction
// from the bottom), centred.
class HintAnchor : public engine::Component {
 public:
  ENGINE_COMPONENT(HintAnchor)
  float viewportY = 0.72f;
  int lines = 2;
  int longestLine = 30;  // characters of the longest line
  // A hint of a step where the piece falls: beside the piece's column from the start.
  bool besidePath = false;
  GameController* controller = nullptr;
  // HUD elements above the band; the band starts below every shown part of them.
  std::vector<engine::GameObject*> keepClear;
  void Update() override;

  // Set while the plate sits beside the piece's column, on the right or the left.
  bool beside = false;
  bool onRight = true;

 private:
  long long lastFrame_ = -2;
};

// The picture behind every hint text: a rounded dark plate of unit size.
const engine::Sprite* HintPlateSprite();

}  // namespace Assets::Scripts::Tutorial
