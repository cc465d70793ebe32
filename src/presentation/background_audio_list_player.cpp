// The background music player.
#include "presentation/background_audio_list_player.h"

#include "engine/context.h"
#include "services/settings_controller.h"

namespace {
// Keeps background music going by stepping through a list of track names. Create builds the
// player, Start claims the single instance or destroys a latecomer, and Update starts the next
// track whenever its own clip is not playing and music is switched on. The instance and the
// suspended flag live in the engine context, so suspension can be set before a player exists, and
// it also stops Update from moving on to another track.
struct PlayerState {
  engine::Ref<BackgroundAudioListPlayer> instance;
  bool suspended = false;
};
PlayerState& State() { return engine::Ctx().State<PlayerState>(); }
}  // namespace

BackgroundAudioListPlayer* BackgroundAudioListPlayer::Instance() { return State().instance.get(); }

void BackgroundAudioListPlayer::SetSuspended(bool suspended) {
  State().suspended = suspended;
  // Held where it is, and picked up again where it stopped.
  if (Instance() && Instance()->audioSource) engine::Ctx().audio.PauseMusic(suspended);
}

bool BackgroundAudioListPlayer::Suspended() { return State().suspended; }

bool BackgroundAudioListPlayer::IsPlaying() const {
  const auto& audio = engine::Ctx().audio;
  // Another clip in the music channel counts as not playing, so Update would then start a track of
  // its own.
  return audioSource && audioClip && audio.MusicClip() == audioClip && audio.MusicPlaying();
}

void BackgroundAudioListPlayer::SetClip(const std::string& audioClipName) {
  engine::Ctx().log.Info("Setting audio clip for background audio player " + audioClipName);
  clipName = audioClipName;
  audioClip = engine::Ctx().resources.LoadClip(std::string("AudioFX") + '\\' + audioClipName);
}

void BackgroundAudioListPlayer::PlayAudio(float volume) {
  // Set even when the clip is missing; until then PauseAudio and SetSuspended leave the engine's
  // music alone.
  audioSource = true;
  auto& audio = engine::Ctx().audio;
  if (!audioClip) {
    // A missing track plays nothing; the next one is tried on the next frame.
    audio.StopMusic();
    return;
  }
  audio.PlayMusic(audioClip, volume);
}

void BackgroundAudioListPlayer::PauseAudio() {
  if (audioSource) engine::Ctx().audio.PauseMusic(true);
}

void BackgroundAudioListPlayer::Awake() {
  if (gameObject()->parent() == nullptr) engine::Ctx().scenes.DontDestroyOnLoad(gameObject());
}

BackgroundAudioListPlayer* BackgroundAudioListPlayer::Create(engine::Scene& scene, std::vector<std::string> tracks) {
  engine::GameObject* o = scene.CreateObject("BackgroundAudio");
  auto* player = o->AddComponent<BackgroundAudioListPlayer>();
  player->clipNames = std::move(tracks);
  player->Awake();
  return player;
}

void BackgroundAudioListPlayer::Start() {
  if (Instance() && Instance() != this) {
    engine::Destroy(gameObject());
    return;
  }
  State().instance = this;
  // Update uses this index unchecked, so it must stay below the list's size.
  lastIndex = clipNames.empty() ? 0 : engine::Ctx().random.Range(0, static_cast<int>(clipNames.size()));
}

void BackgroundAudioListPlayer::Update() {
  // The empty check also protects the modulo below from dividing by zero.
  if (Instance() != this || clipNames.empty() || Suspended()) return;
  const bool musicOn = Assets::Scripts::SettingsController::MusicOn();
  const bool playing = IsPlaying();
  if (!playing && musicOn) {
    SetClip(clipNames[static_cast<size_t>(lastIndex)]);
    PlayAudio(MusicVolume);
    // Advances even after a missing clip, so one bad name cannot block the list. Three tracks
    // starting at 2 play as 2, 0, 1.
    lastIndex = (lastIndex + 1) % static_cast<int>(clipNames.size());
  }
  if (!musicOn && playing) PauseAudio();
}
