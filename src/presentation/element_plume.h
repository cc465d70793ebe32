// The trail behind a falling piece: one soft strip rising from the top of each column of the
// piece, drawn under the pieces, longer while the piece is dropped and brighter just after each
// step. It holds no Element, so the piece's elements stay its own; calm motion shows none.
#pragma once
#include <limits>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

class ElementPlume : public engine::Component {
 public:
  ENGINE_COMPONENT(ElementPlume)
  static constexpr const char* SpritePath = "Effects/plume";
  static constexpr float RestLength = 1.4f;  // cells, at the level's pace
  static constexpr float DropLength = 3.6f;  // cells, while the piece is dropped
  // Behind the pieces (farther from the camera), in front of the board's cells.
  static constexpr float Depth = 0.5f;
  engine::Color color = engine::Color::Hex(0xc8fff4, 0.7f);

  void Update() override;
  void RemapReferences(const engine::ObjectMap& map) override;
  // The strips drawn now, one per column of the piece, left to right.
  std::vector<engine::GameObject*> VisibleStrips() const;
  float Length() const { return length_; }

 private:
  float length_ = RestLength;
  float glow_ = 0;
  float lastY_ = std::numeric_limits<float>::quiet_NaN();
  double lastStepAt_ = -1;
  double stepInterval_ = 1;
  std::vector<engine::GameObject*> strips_;
};
