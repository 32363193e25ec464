#pragma once

#include <functional>
#include <string>

#include "platform/engine/component.h"

namespace sp {

// A sound emitter. The game only starts it; the window build's sound backend hears about each
// start through its engine's hook (Engine::onAudioPlay), and looping sources play while their
// object is active.
class AudioSource final : public Component {
  SP_COMPONENT(AudioSource)

 public:
  AudioSource() { receivesUpdates_ = false; }
  std::string clip;  // name of a synthesized cue: "click", "impact", "star", "music"
  bool loop = false;
  bool mute = false;
  float volume = 1;
  [[nodiscard]] int playCount() const { return playCount_; }

  void Play();
  void Inspect(FieldVisitor& visitor) override;

 private:
  int playCount_ = 0;
};

}  // namespace sp
