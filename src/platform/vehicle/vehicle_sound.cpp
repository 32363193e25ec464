/*
 * Turns the car's motion into the pitch and volume of its sounds. Three free functions hold the
 * formulas and depend on nothing but their arguments; Update feeds them wheel speed, throttle and
 * slip for the two loops each frame, while OnCollisionEnter sizes and starts the impact cue. A
 * source that isn't set is skipped.
 */
#include "platform/vehicle/vehicle_sound.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/inspector.h"
#include "platform/vehicle/vehicle_controller.h"

namespace sp {
namespace {

// The note's range: idling at 0.7 of the synthesized pitch, about 2.6 times it at top speed
// with the throttle open.
constexpr float kIdlePitch = 0.7f;
constexpr float kSpeedPitch = 1.5f;
constexpr float kThrottlePitch = 0.35f;
constexpr float kIdleVolume = 0.18f;
constexpr float kThrottleVolume = 0.22f;
constexpr float kSpeedVolume = 0.1f;
constexpr float kLoudestSqueal = 0.6f;
// Past its top speed (downhill, a jump) the note keeps rising a little, not without end.
constexpr float kMostSpeedShare = 1.2f;

void SetMute(const Ref<AudioSource>& source, bool mute) {
  if (AudioSource* s = source.get()) s->mute = mute;
}

}  // namespace

EngineNote EngineNoteFor(float wheelSpeed, float topSpeed, float throttle) {
  // The finite checks are needed because clamp lets NaN through. Half the top speed at half
  // throttle gives pitch 0.7 + 0.75 + 0.175 = 1.625 and volume 0.18 + 0.11 + 0.05 = 0.34.
  const float share = topSpeed > 0 && std::isfinite(wheelSpeed)
                          ? std::clamp(std::fabs(wheelSpeed) / topSpeed, 0.0f, kMostSpeedShare)
                          : 0.0f;
  const float open = std::isfinite(throttle) ? std::clamp(throttle, 0.0f, 1.0f) : 0.0f;
  return {kIdlePitch + kSpeedPitch * share + kThrottlePitch * open,
          kIdleVolume + kThrottleVolume * open + kSpeedVolume * std::min(share, 1.0f)};
}

float SquealVolumeFor(float slip, float slipFrom) {
  // Written as a negation so that a NaN slip is silent too; a slipFrom of 1 would divide by zero
  // below. From 0.3, a slip of 0.65 is halfway and gives 0.3.
  if (!(slip > slipFrom) || slipFrom >= 1) return 0;
  return kLoudestSqueal * std::min((slip - slipFrom) / (1 - slipFrom), 1.0f);
}

float ImpactVolumeFor(float impulse, float from, float full) {
  // The volume doesn't start from zero at the threshold: with 800 and 9000, the lightest audible
  // hit plays at about 0.09.
  if (!(impulse >= from) || !(full > 0)) return 0;
  return std::min(impulse / full, 1.0f);
}

void VehicleSound::Update() {
  auto* vc = gameObject().GetComponent<VehicleController>();
  const bool still = engine().timeScale == 0;
  // Set before the controller check, so the switch works even without a car to read.
  SetMute(engineNote, muted);
  SetMute(tyreSqueal, muted);
  SetMute(impact, muted);
  if (vc == nullptr) return;
  if (AudioSource* note = engineNote.get()) {
    // A pedal may still be held while control is off; the car ignores it, so the note must too.
    const float throttle = vc->controlEnabled ? vc->input.throttle : 0.0f;
    const EngineNote n = EngineNoteFor(vc->wheelSpeed(), vc->handling.topSpeed, throttle);
    note->pitch = n.pitch;
    note->volume = still ? 0 : n.volume;
  }
  if (AudioSource* squeal = tyreSqueal.get()) {
    float slip = 0;
    for (std::size_t i = 0; i < vc->wheels.size(); ++i) {
      const VehicleController::WheelContact c = vc->wheelContact(i);
      // Wheels in the air don't count, however fast they spin.
      if (c.grounded) slip = std::max(slip, c.slip);
    }
    squeal->volume = still ? 0 : SquealVolumeFor(slip, slipForSqueal);
  }
}

void VehicleSound::OnCollisionEnter(const Collision& collision) {
  const float volume = ImpactVolumeFor(collision.impulse, impulseForSound, impulseForFullVolume);
  AudioSource* source = impact.get();
  if (volume <= 0 || source == nullptr) return;
  // Contacts arrive outside Update, so the switch is applied again before the cue starts.
  source->mute = muted;
  source->volume = volume;
  source->Play();
}

void VehicleSound::Inspect(FieldVisitor& v) {
  SP_FIELD(v, muted);
  SP_FIELD(v, slipForSqueal);
  SP_FIELD(v, impulseForSound);
  SP_FIELD(v, impulseForFullVolume);
}

}  // namespace sp
