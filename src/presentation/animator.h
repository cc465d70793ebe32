// Procedural animations: controllers loaded by path, each a set of named states made of tracks
// over time (scale, alpha, rotation, offset, tint) and particle bursts, played by an Animator
// component that calls a named method on its object when the state ends.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/sprite.h"

namespace anim {

// One animated property: values at key times, eased between them, held after the last key.
struct Track {
  enum class Property { Scale, Alpha, Rotation, OffsetX, OffsetY, TintToWhite };
  struct Key {
    float time;
    float value;
  };
  Property property = Property::Scale;
  std::vector<Key> keys;
  float Sample(float t) const;
};

// Small sprites thrown out of the animated object when the state starts. Directions are in the
// object's own frame (0 degrees = its local up), so a turned object throws them its way.
struct ParticleBurst {
  std::string sprite;  // picture path, e.g. "Effects/spark"
  int count = 6;
  float spreadDegrees = 360;  // centred on `directionDegrees`
  float directionDegrees = 0;
  float speedMin = 1, speedMax = 3;  // world units per second
  float life = 0.6f;
  float sizeStart = 0.35f, sizeEnd = 0.05f;  // world units
  float spinDegrees = 180;                   // per second, either way
  float gravity = 0;                          // pull towards local down, units per s^2
  engine::Color color = engine::Color::White();
  float delay = 0;
  int sortingOrder = 5;
};

// A glow or shard drawn beside the object for the state's life: its own tracks, on a child.
struct Layer {
  std::string sprite;
  engine::Color color = engine::Color::White();
  std::vector<Track> tracks;
  int sortingOrder = 4;
};

struct State {
  float duration = 0.5f;
  std::vector<Track> tracks;         // on the object itself
  std::vector<Layer> layers;         // extra pictures on children
  std::vector<ParticleBurst> bursts;
  std::string endMethod;             // called on the object's receivers when the state ends
  engine::Color tint = engine::Color::White();  // colour the object's own sprite takes while it plays
  bool useTint = false;
};

struct AnimatorController {
  std::string path;
  std::map<std::string, State> states;
  const State* Find(const std::string& name) const;
};

// The controllers of a run, by resource path; made with the game's effects on first use.
class ControllerLibrary {
 public:
  // nullptr when there is no controller at that path.
  static const AnimatorController* Load(const std::string& path);
  static void Add(AnimatorController controller);
  static std::vector<std::string> Paths();
};

}  // namespace anim

// A component that wants to hear the end of an animation by method name.
class AnimationEventReceiver {
 public:
  virtual ~AnimationEventReceiver() = default;
  // True when the receiver knows the method.
  virtual bool OnAnimationEvent(const std::string& method) = 0;
};

// Plays one state of its controller on its own object, in frame-clock seconds times `speed`.
class Animator : public engine::Component {
 public:
  ENGINE_COMPONENT(Animator)
  const anim::AnimatorController* runtimeAnimatorController = nullptr;
  float speed = 1;

  // Starts `state` from its beginning; nothing plays without a controller or with an unknown state.
  void Play(const std::string& state);
  bool IsPlaying() const { return state_ != nullptr; }
  float Time() const { return time_; }
  const std::string& CurrentState() const { return stateName_; }

  void Update() override;
  void OnRemoved();
  // Jumps to the end of the playing state (its last values, its end method), as if it had run.
  void Complete();
  // A copy made while a state plays keeps its own layers, not the original's.
  void RemapReferences(const engine::ObjectMap& map) override;

 private:
  void Apply(float t);
  void SpawnBursts(float t);
  void Finish();

  const anim::State* state_ = nullptr;
  std::string stateName_;
  float time_ = 0;
  engine::Vector3 baseScale_{1, 1, 1};
  engine::Vector3 baseOffset_{};
  float baseRotation_ = 0;
  float lastScale_ = 1;
  engine::Color baseColor_ = engine::Color::White();
  std::vector<bool> burstDone_;
  std::vector<engine::GameObject*> layerObjects_;
};

// One thrown sprite: moves, spins, shrinks and fades on its own, then goes.
class EffectParticle : public engine::Component {
 public:
  ENGINE_COMPONENT(EffectParticle)
  engine::Vector2 velocity;  // world units per second
  engine::Vector2 gravity;
  float spin = 0;
  float life = 0.5f, age = 0;
  float sizeStart = 0.3f, sizeEnd = 0.05f;
  float spriteSize = 1;  // the picture's own height, to turn sizes into scales
  float alpha = 1;
  void Update() override;
};
