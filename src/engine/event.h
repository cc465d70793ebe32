// Multicast events: callbacks subscribed and removed by token, called in subscription order.
#pragma once
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;
  int Subscribe(Handler h) {
    handlers_.emplace_back(++lastId_, std::move(h));
    return lastId_;
  }
  void Unsubscribe(int token) {
    std::erase_if(handlers_, [token](const auto& p) { return p.first == token; });
  }
  int operator+=(Handler h) { return Subscribe(std::move(h)); }
  // Handlers added or removed while the event runs take effect from the next call.
  void Invoke(Args... args) const {
    const auto copy = handlers_;
    for (const auto& [id, h] : copy)
      if (h) h(args...);
  }
  bool Empty() const { return handlers_.empty(); }
  void Clear() { handlers_.clear(); }

 private:
  std::vector<std::pair<int, Handler>> handlers_;
  int lastId_ = 0;
};

}  // namespace engine
