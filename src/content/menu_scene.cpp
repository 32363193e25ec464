#include "content/scenes.h"

namespace sp {

// Filled in by the menu scene's content.
void BuildMenuScene(Engine& engine) { engine.CreateObject("Menu"); }

}  // namespace sp
