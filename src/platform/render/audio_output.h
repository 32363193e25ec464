#pragma once

#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/render/sound_mixer.h"

namespace sp::render {

// The SDL audio device with the game's mixer behind it. Every AudioSource::Play of an audible
// source starts its cue; each loop (the music, the engine note, the tyres) plays while a looping
// source of its clip is audible. With no audio device the game runs silent (one log line says
// so).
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

// The loops the scene's audible looping sources ask for, one per clip (the loudest source of a
// clip gives its volume and pitch); none while the game is in the background or under a
// full-screen ad, where it stands still.
std::vector<LoopRequest> LoopsWanted(const Engine& engine);

}  // namespace sp::render
