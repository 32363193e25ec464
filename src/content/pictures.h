#pragma once

namespace sp {

class Engine;

// Puts the pictures the game's widgets name ("star", "lock", "coin", "coins3", "steering_wheel"
// ...) into the engine's PictureBook, so the window build draws them.
void RegisterGamePictures(Engine& engine);

}  // namespace sp
