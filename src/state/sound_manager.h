#pragma once

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"

namespace sp {

// The music switch and the two cues of a playable scene. Callers look it up at each call
// (SoundManager::Find) and keep no reference.
//
// Our effects switch: checkSoundsSfx(1) mutes the click, impact and checkpoint cues, the cars'
// own sounds (engine, tyres, impacts) and the effects object's source until the scene is left;
// the stored "SFX" is not read back at scene start, like "BFX".
class SoundManager final : public Component {
  SP_COMPONENT(SoundManager)

 public:
  Ref<GameObject> bfxSound;    // the music object: music plays while it is active
  Ref<GameObject> clickSound;  // carries the click cue's audio source
  Ref<GameObject> sfxSound;    // the effects group
  Ref<GameObject> carImpact;   // carries the impact cue's audio source
  // Ours: carries the chime a checkpoint plays when the car first reaches it.
  Ref<GameObject> checkpointChime;

  // Writes "BFX" = canrun; music on when canrun is 0, off otherwise.
  void CheckSoundsbfx(int canrun);
  // Writes "SFX" = canrun; 1 mutes the cues.
  void checkSoundsSfx(int canrun);
  void PlayClickSound();
  void carImpactSound();
  void PlayCheckpointChime();

  [[nodiscard]] bool effectsMuted() const { return effectsMuted_; }
  // The scene's sound manager, or nullptr (a scene without one is a content fault, logged once
  // per call site by the callers' helpers below).
  static SoundManager* Find(Engine& engine);
  // Plays the click cue of the loaded scene's sound manager, if there is one.
  static void Click(Engine& engine);

  SoundManager() { receivesUpdates_ = false; }
  void Inspect(FieldVisitor& v) override;

 private:
  bool effectsMuted_ = false;
};

}  // namespace sp
