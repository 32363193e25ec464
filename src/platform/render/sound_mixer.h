#pragma once

#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace sp::render {

// The game's sounds, made from tones at start-up so the project needs no sound files.
// Gives mono samples in -1..1 for a cue ("click", "impact", "star", "music"); an unknown name
// gives a short soft blip rather than silence, so a new cue is heard before it is voiced.
std::vector<float> SynthesizeClip(std::string_view clip, int sampleRate);

// Mixes the cues that are playing and the music loop into the output buffer. Called from the
// audio thread (Mix) and from the game thread (Play, SetMusic); the lock keeps them apart.
class SoundMixer {
 public:
  explicit SoundMixer(int sampleRate);

  void Play(std::string_view clip, float volume);
  // The music loop plays while `on`, at `volume`; it carries on where it was when it comes back.
  void SetMusic(bool on, float volume);
  // Fills `frames` stereo frames (interleaved left, right).
  void Mix(float* out, int frames);

  [[nodiscard]] int sampleRate() const { return sampleRate_; }
  [[nodiscard]] int voicesPlaying() const;
  [[nodiscard]] bool musicOn() const;

 private:
  struct Voice {
    std::shared_ptr<const std::vector<float>> samples;
    std::size_t position = 0;
    float volume = 1;
  };
  std::shared_ptr<const std::vector<float>> Clip(std::string_view clip);

  int sampleRate_;
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::shared_ptr<const std::vector<float>>>> clips_;
  std::vector<Voice> voices_;
  std::shared_ptr<const std::vector<float>> music_;
  std::size_t musicPosition_ = 0;
  bool musicOn_ = false;
  float musicVolume_ = 1;
};

}  // namespace sp::render
