/*
 * Behaviour and inspected fields of the media components. Playing a sound only counts the request
 * and passes it to the engine's hook, if one is set. The animator keeps a state name and a clock:
 * Play resets the clock, Update advances it, and both then call Apply to pose the transform from
 * the clip's keys.
 */
#include "platform/engine/animator.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/inspector.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/engine/sky.h"

namespace sp {

void AudioSource::Play() {
  ++playCount_;
  if (const auto& hook = engine().onAudioPlay) hook(*this);
}

void AudioSource::Inspect(FieldVisitor& v) {
  SP_FIELD(v, clip);
  SP_FIELD(v, loop);
  SP_FIELD(v, mute);
  SP_FIELD(v, volume);
  SP_FIELD(v, pitch);
  v.Field("playCount", playCount_);
}

void Camera::Inspect(FieldVisitor& v) {
  SP_FIELD(v, fieldOfView);
  SP_FIELD(v, depth);
}

void Sky::Inspect(FieldVisitor&) {}

void MeshRenderer::Inspect(FieldVisitor& v) {
  SP_FIELD(v, size);
  v.Field("material", material.name);
}

void Animator::Play(const std::string& state) {
  state_ = state;
  time_ = 0;
  ++plays_;
  Apply();
}

void Animator::Start() {
  // A state already chosen through Play before Start is kept.
  if (state_.empty() && !defaultState.empty()) Play(defaultState);
}

void Animator::Update() {
  if (state_.empty()) return;
  time_ += engine().deltaTime();
  Apply();
}

void Animator::Apply() {
  auto it = clips.find(state_);
  // An unknown state or a clip without keys leaves the transform as it was.
  if (it == clips.end() || it->second.keys.empty()) return;
  const auto& keys = it->second.keys;
  double end = keys.back().time;
  double t = time_;
  // A looping clip wraps: with end 4, time 9 reads as 1. The check on end avoids fmod by zero,
  // which gives NaN.
  if (it->second.loop && end > 0) t = std::fmod(t, end);
  if (t >= end) {
    transform().SetLocalPosition(keys.back().position);
    transform().SetLocalRotation(keys.back().rotation);
    return;
  }
  // Finds the last key at or before t, which needs keys sorted by time.
  std::size_t i = 0;
  while (i + 1 < keys.size() && keys[i + 1].time <= t) ++i;
  const Key& a = keys[i];
  const Key& b = keys[std::min(i + 1, keys.size() - 1)];
  double span = b.time - a.time;
  // Halfway stays 0.5 after the smoothing below, while 0.25 becomes 0.0625 * 2.5 = 0.156.
  float f = span > 0 ? static_cast<float>((t - a.time) / span) : 1.0f;
  // Smooth in and out so the camera does not jerk at keys.
  f = f * f * (3 - 2 * f);
  transform().SetLocalPosition(Vec3::Lerp(a.position, b.position, f));
  transform().SetLocalRotation(Quat::Slerp(a.rotation, b.rotation, f));
}

void Animator::Inspect(FieldVisitor& v) {
  v.Field("state", state_);
  v.Field("playCount", plays_);
}

}  // namespace sp
