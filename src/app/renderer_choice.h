// Which renderer the window gets: GL where it would be drawn by a graphics card, SDL's software
// renderer where the only GL is itself a software one. A plain function of what the machine says.
#pragma once
#include <string>

namespace app {

enum class RendererMode { Auto, Gl, Software };
enum class RendererKind { Gl, Software };

// What the choice is made from, read before any GL context exists.
struct RendererInputs {
  RendererMode asked = RendererMode::Auto;  // --renderer (--software is Software)
  std::string softwareEnv;                  // COREFALL_SOFTWARE_RENDERER
  std::string libglAlwaysSoftware;          // LIBGL_ALWAYS_SOFTWARE, which Mesa reads
  std::string videoDriver;                  // SDL's current video driver ("x11", "wayland", ...)
  // Under X11 only: the X server's direct-rendering extensions. Without either, Mesa draws GL
  // with its software rasteriser.
  bool xDri3 = false;
  bool xDri2 = false;
};

struct RendererChoice {
  RendererKind kind = RendererKind::Gl;
  bool glIsSoftware = false;  // GL here would be drawn on the CPU
  std::string reason;         // for the log line: why this renderer
};

// Where GL would be drawn in software, `auto` picks the software renderer only when
// `preferSoftwareOverSoftwareGl` says so.
RendererChoice ChooseRenderer(const RendererInputs& in, bool preferSoftwareOverSoftwareGl);

// What `auto` does where GL would be drawn in software.
inline constexpr bool AutoPrefersSoftwareOverSoftwareGl = false;

// "auto", "gl", "software"; false for anything else.
bool ParseRendererMode(const std::string& text, RendererMode& out);
const char* RendererModeName(RendererMode mode);

// The log line that says which renderer and why.
std::string RendererLogLine(const RendererChoice& choice);

}  // namespace app
