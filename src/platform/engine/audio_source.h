#pragma once

#include <functional>
#include <string>

#include "platform/engine/component.h"

namespace sp {

// A sound emitter. The game only starts it; the window build's sound backend hears about each
// start through its engine's hook (Engine::onAudioPlay), and looping sources play while they
// are audible, at the volume and pitch they hold at the time.
class AudioSource final : public Component {
  SP_COMPONENT(AudioSource)

 public:
  AudioSource() { receivesUpdates_ = false; }
  // Name of a synthesized sound: the cues "click", "impact", "star", "chime", the loops
  // "music", "engine", "squeal".
  std::string clip;
  bool loop = false;
  bool mute = false;
  float volume = 1;
  float pitch = 1;  // playback rate of a loop: 2 plays it an octave up
  [[nodiscard]] int playCount() const { return playCount_; }
  // Whether a start (or a loop) is heard: the source is shown, not muted and not silent.
  [[nodiscard]] bool audible() const { return !mute && volume > 0 && isActiveAndEnabled(); }

  void Play();
  void Inspect(FieldVisitor& visitor) override;

 private:
  int playCount_ = 0;
};

}  // namespace sp
