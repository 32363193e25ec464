#pragma once

#include <memory>

#include "platform/engine/engine.h"
#include "platform/render/sound_mixer.h"

namespace sp::render {

// The SDL audio device with the game's mixer behind it. Every AudioSource::Play of an active,
// unmuted source starts its cue; the music plays while a looping source is active and unmuted.
// With no audio device the game runs silent (one log line says so).
class AudioOutput {
 public:
  // Gives nullptr (after the log line) when no device can be opened.
  static std::unique_ptr<AudioOutput> Open();
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Plays the cues that sources of `engine` start, until this output goes.
  void Attach(Engine& engine);
  void Update(const Engine& engine);
  SoundMixer& mixer() { return *mixer_; }

 private:
  AudioOutput() = default;
  std::shared_ptr<SoundMixer> mixer_;
  unsigned device_ = 0;
};

// Whether a looping source that is active and not muted is in the scene, and its volume.
bool MusicWanted(const Engine& engine, float& volume);

}  // namespace sp::render
