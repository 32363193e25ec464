#pragma once

#include <memory>

#include "platform/engine/engine.h"
#include "state/scene_ids.h"

namespace sp {

struct Catalogue;

// Registers the game's three scenes with the engine; the menu and gameplay scenes take their
// cars and courses from `catalogue`, which the scenes keep alive.
void RegisterGameScenes(Engine& engine, std::shared_ptr<const Catalogue> catalogue);
// The same with the shipped catalogue (ShippedCatalogue()).
void RegisterGameScenes(Engine& engine);

// The objects of the services that outlive every scene: the ad service and the daily reminder.
// The splash adds them; a scene a run may start in can add them as well, since a later copy
// removes itself.
void AddServiceObjects(Engine& engine);

// Each scene's builder (one file each).
void BuildSplashScene(Engine& engine);
void BuildMenuScene(Engine& engine, const Catalogue& catalogue);
void BuildGameplayScene(Engine& engine, const std::shared_ptr<const Catalogue>& catalogue);

}  // namespace sp
