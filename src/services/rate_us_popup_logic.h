// The rate-us popup's controller: rate, never, or later; each then runs the continuation that the
// level-end popup handed over.
#pragma once
#include <functional>

#include "engine/object.h"

namespace Assets::Scripts {

class RateUsPopupLogic : public engine::Component {
 public:
  ENGINE_COMPONENT(RateUsPopupLogic)
  std::function<void()> _continueWith;

  void ContinueWith(std::function<void()> action) { _continueWith = std::move(action); }
  void RateUs();
  void Never();
  void Later();

 private:
  void Continue();
};

}  // namespace Assets::Scripts
