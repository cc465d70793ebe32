// The page tutorial: six short clips shown one after the other on a panel, with a next button
// that appears once a page has played to its end.
#pragma once
#include <array>
#include <string>

#include "engine/event.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "tutorial/tutorial_video.h"

namespace Assets::Scripts::Tutorial {

class TutorialLogic : public engine::Component {
 public:
  ENGINE_COMPONENT(TutorialLogic)

  std::string tutorialFolder = "Tutorial";
  int32_t index = 0;
  std::array<std::string, 6> tutorialVideoNames{"page-01", "page-02", "page-03", "page-04", "page-05", "page-06"};
  // Raised with the panel as sender when the last page has been left.
  engine::Event<engine::GameObject*> TutorialEnded;
  Assets::Scripts::Tutorial::VideoPlayer* VideoPlayer = nullptr;
  engine::UiButton* NextButton = nullptr;

  void StartTutorial();
  void Next();
  void OnPageVideoEnded(Assets::Scripts::Tutorial::VideoPlayer* source);

  // "Tutorial\page-02" for the second page.
  std::string PagePath(int page) const { return tutorialFolder + "\\" + tutorialVideoNames[static_cast<size_t>(page)]; }

  TutorialLogic() = default;
  TutorialLogic(const TutorialLogic& other);
  void RemapReferences(const engine::ObjectMap& map) override;

 private:
  void ShowNext(bool on);
  int m_endToken = 0;
  Assets::Scripts::Tutorial::VideoPlayer* m_listenedPlayer = nullptr;
};

}  // namespace Assets::Scripts::Tutorial
