#include "content/scenes.h"

namespace sp {

void RegisterGameScenes(Engine& engine) {
  // The splash scene has no name: nothing loads it by name.
  engine.RegisterScene({kSplashScene, "Splash", BuildSplashScene});
  engine.RegisterScene({kMenuScene, kMenuSceneName, BuildMenuScene});
  engine.RegisterScene({kGameplayScene, kGameplaySceneName, BuildGameplayScene});
}

}  // namespace sp
