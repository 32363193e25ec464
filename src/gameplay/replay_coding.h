#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gameplay/replay.h"

namespace sp {

// The inputs of a replay's steps as the file keeps them since format 2 (docs/REPLAYS.md): each
// field's change from the step before, told by an adaptive binary arithmetic coder that learns
// how this run drives (how often each field changes, whether it returns to the value it had
// before, how far it moves). An analogue drive that changes nearly every step costs about half a
// byte a step, a drive on the keys a few bytes a second.
std::string EncodeReplayInputs(const std::vector<ReplayInput>& inputs);

// Exactly `steps` inputs from `bytes`, which must hold them and nothing more; false with `error`
// set to one line when they are damaged.
bool DecodeReplayInputs(std::string_view bytes, std::size_t steps, std::vector<ReplayInput>& inputs,
                        std::string& error);

}  // namespace sp
