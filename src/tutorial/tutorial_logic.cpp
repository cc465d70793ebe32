// The page tutorial's steps.
#include "tutorial/tutorial_logic.h"

#include "engine/context.h"

namespace Assets::Scripts::Tutorial {

TutorialLogic::TutorialLogic(const TutorialLogic& other)
    : engine::Component(other),
      tutorialFolder(other.tutorialFolder),
      index(other.index),
      tutorialVideoNames(other.tutorialVideoNames),
      VideoPlayer(other.VideoPlayer),
      NextButton(other.NextButton) {}

void TutorialLogic::RemapReferences(const engine::ObjectMap& map) {
  if (VideoPlayer)
    if (auto it = map.find(VideoPlayer->gameObject()); it != map.end())
      VideoPlayer = it->second->GetComponent<Assets::Scripts::Tutorial::VideoPlayer>();
  if (NextButton)
    if (auto it = map.find(NextButton->gameObject()); it != map.end()) NextButton = it->second->GetComponent<engine::UiButton>();
}

void TutorialLogic::ShowNext(bool on) {
  if (NextButton) NextButton->gameObject()->SetActive(on);
}

void TutorialLogic::StartTutorial() {
  index = 0;
  ShowNext(false);
  if (NextButton) NextButton->onClick = [this] { Next(); };
  if (VideoPlayer && m_listenedPlayer != VideoPlayer) {
    if (m_listenedPlayer) m_listenedPlayer->loopPointReached.Unsubscribe(m_endToken);
    m_endToken = VideoPlayer->loopPointReached.Subscribe([this](auto* source) { OnPageVideoEnded(source); });
    m_listenedPlayer = VideoPlayer;
  }
  // A second run starts again from the first page, not from where the last one stopped.
  if (VideoPlayer) {
    if (const VideoClip* first = VideoClips::Load(PagePath(0))) VideoPlayer->clip = first;
    VideoPlayer->Play();
  }
}

void TutorialLogic::OnPageVideoEnded(Assets::Scripts::Tutorial::VideoPlayer* /*source*/) { ShowNext(true); }

void TutorialLogic::Next() {
  // Past the last page the tutorial has ended already; it ends once.
  if (index >= static_cast<int32_t>(tutorialVideoNames.size())) return;
  index += 1;
  if (index < static_cast<int32_t>(tutorialVideoNames.size())) {
    const VideoClip* clip = VideoClips::Load(PagePath(index));
    if (!clip || !VideoPlayer) {
      // A page that cannot play must not trap the player on it.
      ShowNext(true);
      return;
    }
    VideoPlayer->clip = clip;
    VideoPlayer->Play();
    ShowNext(false);
    return;
  }
  gameObject()->SetActive(false);
  if (VideoPlayer) VideoPlayer->Stop();
  TutorialEnded.Invoke(gameObject());
}

}  // namespace Assets::Scripts::Tutorial
