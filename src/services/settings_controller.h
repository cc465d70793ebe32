// The player's switches (sounds, music, automatic rotation, ring marks, reduced motion, larger
// text, vibration), kept in the store as integers and read from it every time, so a change takes
// effect at the next read.
#pragma once
#include <string>

namespace Assets::Scripts {

class SettingsController {
 public:
  static constexpr const char* soundOnKey = "soundOn";
  static constexpr const char* musicOnKey = "musicOn";
  static constexpr const char* autoRotationOnKey = "autoRotationOn";
  static constexpr const char* ringMarksOnKey = "ringMarksOn";
  static constexpr const char* reducedMotionOnKey = "reducedMotionOn";
  static constexpr const char* largeTextOnKey = "largeTextOn";
  static constexpr const char* hapticsOnKey = "hapticsOn";

  // On when the stored integer (1 when absent) is greater than 0.
  static bool SoundOn() { return GetBool(soundOnKey, true); }
  static bool MusicOn() { return GetBool(musicOnKey, true); }
  static bool AutoRotation() { return GetBool(autoRotationOnKey, true); }
  // A mark of its own in each ring colour's pieces; off unless chosen.
  static bool RingMarks() { return GetBool(ringMarksOnKey, false); }
  // Calm effects and quicker board turns; until the player chooses, what the system asks for.
  static bool ReducedMotion() { return GetBool(reducedMotionOnKey, SystemPrefersReducedMotion()); }
  static bool LargeText() { return GetBool(largeTextOnKey, false); }
  static bool Haptics() { return GetBool(hapticsOnKey, true); }
  // The system's own reduced-motion wish (a browser's prefers-reduced-motion), set by the front end.
  static bool SystemPrefersReducedMotion();
  static void SetSystemPrefersReducedMotion(bool value);
  // Text sizes grow by this much with larger text.
  static float TextScale() { return LargeText() ? 1.2f : 1.0f; }
  // Stores 1 or 0 and saves at once.
  static void SetSoundOn(bool value) { SetBool(soundOnKey, value); }
  static void SetMusicOn(bool value) { SetBool(musicOnKey, value); }
  static void SetAutoRotation(bool value) { SetBool(autoRotationOnKey, value); }
  static void SetRingMarks(bool value) { SetBool(ringMarksOnKey, value); }
  static void SetReducedMotion(bool value) { SetBool(reducedMotionOnKey, value); }
  static void SetLargeText(bool value) { SetBool(largeTextOnKey, value); }
  static void SetHaptics(bool value) { SetBool(hapticsOnKey, value); }

 private:
  static bool GetBool(const std::string& key, bool defvalue);
  static void SetBool(const std::string& key, bool val);
};

}  // namespace Assets::Scripts
