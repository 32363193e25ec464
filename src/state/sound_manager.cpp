/*
 * Stores the two sound settings and applies them to the scene, and plays one-shot cues unless
 * effects are muted. In both settings 0 means on and any other value means off. Cues test
 * effectsMuted_ rather than the store, so a changed entry has no effect on them until
 * checkSoundsSfx runs.
 */
#include "state/sound_manager.h"

#include "platform/engine/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/inspector.h"
#include "platform/engine/log.h"
#include "platform/vehicle/vehicle_sound.h"
#include "state/progress_store.h"

namespace sp {
namespace {

// A holder that is unset or has no AudioSource is passed over silently.
void PlayCue(const Ref<GameObject>& holder, bool muted) {
  if (muted) return;
  GameObject* o = holder.get();
  if (o == nullptr) return;
  if (auto* source = o->GetComponent<AudioSource>()) source->Play();
}

}  // namespace

void SoundManager::CheckSoundsbfx(int canrun) {
  ProgressStore(engine()).WriteInt(keys::kBfx, canrun);
  SetActive(bfxSound, canrun == 0);
}

void SoundManager::checkSoundsSfx(int canrun) {
  ProgressStore(engine()).WriteInt(keys::kSfx, canrun);
  effectsMuted_ = canrun != 0;
  if (GameObject* fx = sfxSound.get())
    if (auto* source = fx->GetComponent<AudioSource>()) source->mute = effectsMuted_;
  // Vehicles carry their own flag, which PlayCue never sees. Only those found now are set; one
  // created later needs another call.
  for (VehicleSound* car : engine().FindObjectsOfType<VehicleSound>(true))
    car->muted = effectsMuted_;
}

void SoundManager::PlayClickSound() { PlayCue(clickSound, effectsMuted_); }

void SoundManager::carImpactSound() { PlayCue(carImpact, effectsMuted_); }

void SoundManager::PlayCheckpointChime() { PlayCue(checkpointChime, effectsMuted_); }

// Can return nullptr after logging, so callers must test the result as Click does.
SoundManager* SoundManager::Find(Engine& engine) {
  SoundManager* s = engine.FindObjectOfType<SoundManager>();
  if (s == nullptr) Log::Error("sound", "the scene has no SoundManager");
  return s;
}

void SoundManager::Click(Engine& engine) {
  if (SoundManager* s = Find(engine)) s->PlayClickSound();
}

void SoundManager::Inspect(FieldVisitor& v) {
  SP_FIELD(v, bfxSound);
  SP_FIELD(v, clickSound);
  SP_FIELD(v, sfxSound);
  SP_FIELD(v, carImpact);
  SP_FIELD(v, checkpointChime);
}

}  // namespace sp
