// The page tutorial's "videos": short clips that the game draws itself on a canvas area (a small
// board of hexes, a finger, a button, a caption), kept in a registry under resource paths such as
// "Tutorial\page-01", and a player component that plays one clip and reports its end.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/event.h"
#include "engine/object.h"
#include "engine/ui.h"

namespace Assets::Scripts::Tutorial {

class VideoFrame;

struct VideoClip {
  std::string path;
  float duration = 0;  // seconds
  // Draws the clip as it looks `t` seconds in (0 <= t <= duration).
  std::function<void(VideoFrame&, float t)> draw;
};

// Clips by resource path. The tutorial pages are registered on first use.
class VideoClips {
 public:
  // nullptr, with an error line in the log, when no clip has that path.
  static const VideoClip* Load(const std::string& path);
  static void Add(VideoClip clip);

 private:
  static std::map<std::string, VideoClip>& Registry();
};

// The clips of the six tutorial pages, under "Tutorial\page-01" to "Tutorial\page-06".
void RegisterTutorialPages();

// Drawing surface of one frame: pooled canvas elements under the player's screen area, all
// hidden at the start of a frame and shown again by the draw calls of that frame.
class VideoFrame {
 public:
  explicit VideoFrame(engine::GameObject* screen) : m_screen(screen) {}
  // Canvas units of one world unit of the board, and where the board's centre is on the screen.
  float unit = 70;
  engine::Vector2 boardCentre{0, -150};
  // Board turn in degrees, clockwise, applied to every cell drawn after it is set.
  float boardAngle = 0;

  void Begin();
  void End();
  engine::Vector2 CellPoint(float x, float y) const;  // fractional cells allowed
  void Cell(float x, float y, const std::string& sprite, engine::Color tint = engine::Color::White(), float scale = 1);
  void Image(engine::Vector2 at, engine::Vector2 size, const std::string& sprite, engine::Color tint = engine::Color::White());
  void Disc(engine::Vector2 at, float diameter, engine::Color color);
  void Box(engine::Vector2 at, engine::Vector2 size, engine::Color color, float radius);
  void Text(engine::Vector2 at, engine::Vector2 size, const std::string& text, float fontSize, engine::Color color,
            bool bold = false);
  // A fingertip: a soft ring, filled while it presses.
  void Finger(engine::Vector2 at, bool pressing);

  int Used() const { return m_used; }

 private:
  engine::GameObject* Next();
  engine::GameObject* m_screen;
  int m_used = 0;
};

class VideoPlayer : public engine::Component {
 public:
  ENGINE_COMPONENT(VideoPlayer)
  const VideoClip* clip = nullptr;
  bool playOnAwake = true;
  // The canvas area the clip draws into; the player's own object when not set.
  engine::GameObject* screen = nullptr;
  // Raised once each time a clip has played to its end.
  engine::Event<VideoPlayer*> loopPointReached;

  void Start() override;
  void Update() override;
  void RemapReferences(const engine::ObjectMap& map) override;

  void Play();
  void Stop();
  bool isPlaying() const { return m_playing; }
  double time() const { return m_time; }
  // Draws the current frame now (the player draws every frame by itself while active).
  void Render();

 private:
  bool m_playing = false;
  double m_time = 0;
};

}  // namespace Assets::Scripts::Tutorial
