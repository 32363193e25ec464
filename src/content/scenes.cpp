#include "content/scenes.h"

#include "content/catalogue.h"
#include "content/pictures.h"

namespace sp {

void RegisterGameScenes(Engine& engine, std::shared_ptr<const Catalogue> catalogue) {
  // The splash is the first scene of every launch; nothing loads it again, by name or index.
  engine.RegisterScene({kSplashScene, kSplashSceneName, BuildSplashScene});
  engine.RegisterScene(
      {kMenuScene, kMenuSceneName, [catalogue](Engine& e) { BuildMenuScene(e, *catalogue); }});
  engine.RegisterScene({kGameplayScene, kGameplaySceneName,
                        [catalogue](Engine& e) { BuildGameplayScene(e, catalogue); }});
  RegisterGamePictures(engine);
}

void RegisterGameScenes(Engine& engine) { RegisterGameScenes(engine, ShippedCataloguePtr()); }

}  // namespace sp
