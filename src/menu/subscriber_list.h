#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace sp {

// A small event: handlers keyed by the id Subscribe returns, so a subscriber can take its own
// handler away again (typically when its object is disabled). Raising is safe against handlers
// that subscribe or unsubscribe while it runs: a handler removed during a raise is not called
// afterwards, one added during a raise waits for the next raise.
template <class... Args>
class SubscriberList {
 public:
  using Id = std::uint64_t;

  Id Subscribe(std::function<void(Args...)> handler) {
    const Id id = ++lastId_;
    entries_.push_back({id, std::move(handler)});
    return id;
  }
  void Unsubscribe(Id id) {
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
  }
  [[nodiscard]] bool Has(Id id) const {
    for (const Entry& e : entries_)
      if (e.id == id) return true;
    return false;
  }
  [[nodiscard]] std::size_t size() const { return entries_.size(); }

  void Raise(Args... args) {
    std::vector<Id> ids;
    ids.reserve(entries_.size());
    for (const Entry& e : entries_) ids.push_back(e.id);
    for (Id id : ids) {
      std::function<void(Args...)> handler;
      for (const Entry& e : entries_)
        if (e.id == id) handler = e.handler;
      if (handler) handler(args...);
    }
  }

 private:
  struct Entry {
    Id id;
    std::function<void(Args...)> handler;
  };
  std::vector<Entry> entries_;
  Id lastId_ = 0;
};

}  // namespace sp
