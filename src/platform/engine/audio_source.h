#pragma once

#include <functional>
#include <string>

#include "platform/engine/component.h"

namespace sp {

// A sound emitter. The game only starts it; the window build's sound backend hears about each
// start through the process-wide hook, and looping sources play while their object is active.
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

  // Told of every Play (set by the sound backend; null when silent).
  static inline std::function<void(const AudioSource&)> onPlay;

 private:
  int playCount_ = 0;
};

}  // namespace sp
