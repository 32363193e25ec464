#pragma once

#include <string_view>

#include "state/progress_store.h"

namespace sp {

// The shared names of the hint keys of the progress store, for the HUD's first-time hints and
// the completion that retires the drag hint. Never instantiated.
class F_Constants {
 public:
  F_Constants() = delete;
  static constexpr std::string_view HINT_DRAGG = keys::kHintDragg;
  static constexpr std::string_view HINT_GEAR = keys::kHintGear;
};

}  // namespace sp
