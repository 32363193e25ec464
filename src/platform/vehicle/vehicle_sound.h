#pragma once

#include "platform/engine/audio_source.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"

namespace sp {

// What the engine note asks of its loop this frame: `pitch` is the playback rate of the
// synthesized note (1 plays it as made), `volume` 0..1.
struct EngineNote {
  float pitch = 1;
  float volume = 0;
};

// The engine note for the wheels' rim speed (m/s, either way) and the throttle (0..1), on a car
// whose top speed is `topSpeed`: it idles low and quiet, rises with the wheels' speed and
// rises again and grows louder as the throttle opens, so a spinning wheel in the air still revs.
[[nodiscard]] EngineNote EngineNoteFor(float wheelSpeed, float topSpeed, float throttle);
// The tyre squeal's volume for the largest slip of the tyres on the ground (0 gripping,
// 1 sliding outright): silent up to `slipFrom`, then rising to its loudest at a full slide.
[[nodiscard]] float SquealVolumeFor(float slip, float slipFrom);
// The impact's volume for a contact's impulse (N s): nothing below `from`, then in proportion
// to the impulse, capped at 1 from `full` on.
[[nodiscard]] float ImpactVolumeFor(float impulse, float from, float full);

// The car's own sounds, on the car's root beside its VehicleController: the engine note and the
// tyre squeal are looping sources whose pitch and volume it sets every frame, the impact a cue
// it starts at each hard contact, louder the harder the hit. `muted` is the effects switch
// (the scene's sound manager sets it); while the game stands still (time scale 0) the loops are
// silent.
class VehicleSound final : public Component {
  SP_COMPONENT(VehicleSound)

 public:
  Ref<AudioSource> engineNote;  // looping, clip "engine"
  Ref<AudioSource> tyreSqueal;  // looping, clip "squeal"
  Ref<AudioSource> impact;      // clip "impact"
  bool muted = false;
  float slipForSqueal = 0.3f;
  float impulseForSound = 800;        // N s: a lighter touch makes no sound
  float impulseForFullVolume = 9000;  // N s

  void Update() override;
  void OnCollisionEnter(const Collision& collision) override;
  void Inspect(FieldVisitor& v) override;
};

}  // namespace sp
