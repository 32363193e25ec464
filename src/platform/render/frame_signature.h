#pragma once

#include <cstdint>

#include "platform/engine/engine.h"
#include "platform/render/scene_view.h"

namespace sp::render {

// A fingerprint of everything a frame would draw at `width` x `height`: the camera, every shown
// shape with its placement and material, every shown widget with what it shows, and the
// services' overlay. Two frames with the same fingerprint draw the same picture, so the window
// skips drawing the second: a menu where nothing moves then costs no drawing at all.
std::uint64_t FrameSignature(const Engine& engine, int width, int height);
// The same for a frame already gathered (the window gathers once and draws what it gathered).
std::uint64_t FrameSignature(const Engine& engine, const FrameView& frame, int width, int height);

}  // namespace sp::render
