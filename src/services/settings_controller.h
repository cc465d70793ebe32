// The player's switches (sounds, music, automatic rotation, ring marks), kept in the store as
// integers and read from it every time, so a change takes effect at the next read.
#pragma once
#include <string>

namespace Assets::Scripts {

class SettingsController {
 public:
  static constexpr const char* soundOnKey = "soundOn";
  static constexpr const char* musicOnKey = "musicOn";
  static constexpr const char* autoRotationOnKey = "autoRotationOn";
  static constexpr const char* ringMarksOnKey = "ringMarksOn";

  // On when the stored integer (1 when absent) is greater than 0.
  static bool SoundOn() { return GetBool(soundOnKey, true); }
  static bool MusicOn() { return GetBool(musicOnKey, true); }
  static bool AutoRotation() { return GetBool(autoRotationOnKey, true); }
  // A mark of its own in each ring colour's pieces; off unless chosen.
  static bool RingMarks() { return GetBool(ringMarksOnKey, false); }
  // Stores 1 or 0 and saves at once.
  static void SetSoundOn(bool value) { SetBool(soundOnKey, value); }
  static void SetMusicOn(bool value) { SetBool(musicOnKey, value); }
  static void SetAutoRotation(bool value) { SetBool(autoRotationOnKey, value); }
  static void SetRingMarks(bool value) { SetBool(ringMarksOnKey, value); }

 private:
  static bool GetBool(const std::string& key, bool defvalue);
  static void SetBool(const std::string& key, bool val);
};

}  // namespace Assets::Scripts
