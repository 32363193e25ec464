#include "content/scenes.h"

namespace sp {

// Filled in by the gameplay scene's content.
void BuildGameplayScene(Engine& engine) { engine.CreateObject("Gameplay"); }

}  // namespace sp
