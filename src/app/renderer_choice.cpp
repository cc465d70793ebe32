// The renderer's choice from the machine's answers.
#include "app/renderer_choice.h"

#include <algorithm>
#include <cctype>

namespace app {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 can be.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Mesa's reading of a yes/no variable: only these words mean yes.
bool MesaYes(const std::string& value) {
  // Folding case first lets "TRUE" and "Yes" match; nothing is trimmed, so " 1" means no, as does
  // an empty value.
  const std::string v = Lower(value);
  return v == "1" || v == "y" || v == "yes" || v == "t" || v == "true";
}

// Why GL would be drawn in software here; empty when it would not (as far as can be told).
std::string SoftwareGlReason(const RendererInputs& in) {
  if (MesaYes(in.libglAlwaysSoftware)) return "LIBGL_ALWAYS_SOFTWARE is set";
  // The DRI flags count for "x11" alone: under "wayland" both stay false, and that must not read
  // as software GL.
  if (in.videoDriver == "x11" && !in.xDri3 && !in.xDri2)
    return "the X server offers neither DRI3 nor DRI2";
  return {};
}

}  // namespace

// The first matching test wins: explicit request, environment, dummy driver, software GL, then
// plain GL.
RendererChoice ChooseRenderer(const RendererInputs& in, bool preferSoftwareOverSoftwareGl) {
  RendererChoice c;
  const std::string softGl = SoftwareGlReason(in);
  // Set before the first return so that every result carries it, even when the software renderer
  // is chosen.
  c.glIsSoftware = !softGl.empty() || in.videoDriver == "dummy";
  if (in.asked == RendererMode::Software) {
    c.kind = RendererKind::Software;
    c.reason = "asked for";
    return c;
  }
  if (in.asked == RendererMode::Gl) {
    c.kind = RendererKind::Gl;
    c.reason = softGl.empty() ? "asked for" : "asked for; drawn in software: " + softGl;
    return c;
  }
  // Unlike MesaYes, this takes any non-empty value except exactly "0" as yes, so "no" also selects
  // software.
  if (!in.softwareEnv.empty() && in.softwareEnv != "0") {
    c.kind = RendererKind::Software;
    c.reason = "COREFALL_SOFTWARE_RENDERER is set";
    return c;
  }
  // SDL's dummy driver has no GL at all.
  if (in.videoDriver == "dummy") {
    c.kind = RendererKind::Software;
    c.reason = "the dummy video driver has no GL";
    return c;
  }
  if (!softGl.empty()) {
    c.kind = preferSoftwareOverSoftwareGl ? RendererKind::Software : RendererKind::Gl;
    c.reason = (preferSoftwareOverSoftwareGl ? "GL would be drawn in software: " : "drawn in software: ") + softGl;
    return c;
  }
  c.kind = RendererKind::Gl;
  // An X server with neither extension has already returned above, so a false xDri3 here implies
  // xDri2.
  if (in.videoDriver == "x11")
    c.reason = in.xDri3 ? "the X server offers DRI3" : "the X server offers DRI2";
  else
    c.reason = "the " + (in.videoDriver.empty() ? std::string("unknown") : in.videoDriver) + " video driver";
  return c;
}

// Matching is exact and case-sensitive; on false, out keeps its previous value.
bool ParseRendererMode(const std::string& text, RendererMode& out) {
  if (text == "auto") out = RendererMode::Auto;
  else if (text == "gl") out = RendererMode::Gl;
  else if (text == "software") out = RendererMode::Software;
  else return false;
  return true;
}

const char* RendererModeName(RendererMode mode) {
  switch (mode) {
    case RendererMode::Gl: return "gl";
    case RendererMode::Software: return "software";
    case RendererMode::Auto: break;
  }
  return "auto";
}

// Starting from a std::string makes each + a concatenation, giving for example "Renderer: GL (the
// X server offers DRI3)".
std::string RendererLogLine(const RendererChoice& choice) {
  return std::string("Renderer: ") + (choice.kind == RendererKind::Gl ? "GL" : "software") + " (" + choice.reason + ")";
}

}  // namespace app
