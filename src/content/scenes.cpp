#include "content/scenes.h"

#include "content/pictures.h"

namespace sp {

void RegisterGameScenes(Engine& engine) {
  // The splash is the first scene of every launch; nothing loads it again, by name or index.
  engine.RegisterScene({kSplashScene, "Splash", BuildSplashScene});
  engine.RegisterScene({kMenuScene, kMenuSceneName, BuildMenuScene});
  engine.RegisterScene({kGameplayScene, kGameplaySceneName, BuildGameplayScene});
  RegisterGamePictures(engine);
}

}  // namespace sp
