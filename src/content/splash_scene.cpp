#include "content/scenes.h"

namespace sp {

// Filled in by the splash scene's content.
void BuildSplashScene(Engine& engine) { engine.CreateObject("Splash"); }

}  // namespace sp
