#pragma once

#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace sp {

struct ToastRecord {
  double time = 0;  // real seconds since the engine started
  std::string text;
};

// The phone's short on-screen message (the native "showToast" routine the game reaches through
// its ad bridge). Every message is kept; the window build draws the latest one for
// kToastSeconds of real time.
class Toast final : public EngineService {
 public:
  static constexpr double kToastSeconds = 2.0;

  explicit Toast(Engine& engine) : engine_(engine) {}
  static Toast& Of(Engine& engine) { return engine.GetService<Toast>(); }

  void Show(std::string text);
  [[nodiscard]] const std::vector<ToastRecord>& shown() const { return shown_; }
  // The message on screen now, or nullptr when the last one has run its time.
  [[nodiscard]] const ToastRecord* Current() const;

 private:
  Engine& engine_;
  std::vector<ToastRecord> shown_;
};

}  // namespace sp
