/*
 * Stamps each message with real seconds when it is stored, so Current can tell by subtraction
 * whether the newest is still showing.
 */
#include "platform/ads/toast.h"

#include "platform/engine/log.h"

namespace sp {

void Toast::Show(std::string text) {
  Log::Info("toast", text);
  shown_.push_back({TicksToSeconds(engine_.realTicks()), std::move(text)});
}

const ToastRecord* Toast::Current() const {
  if (shown_.empty()) return nullptr;
  const ToastRecord& last = shown_.back();
  return TicksToSeconds(engine_.realTicks()) - last.time < kToastSeconds ? &last : nullptr;
}

}  // namespace sp
