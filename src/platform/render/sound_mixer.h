#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sp::render {

// The game's sounds, made from tones at start-up so the project needs no sound files.
// Gives mono samples in -1..1 for a cue ("click", "impact", "star", "chime") or a loop ("music",
// "engine", "squeal"); an unknown name gives a short soft blip rather than silence, so a new cue
// is heard before it is voiced. A loop's last sample runs on into its first.
std::vector<float> SynthesizeClip(std::string_view clip, int sampleRate);

// A loop to play now: its clip, volume and playback rate (1 plays the clip as made, 2 an octave
// up).
struct LoopRequest {
  std::string clip;
  float volume = 1;
  float pitch = 1;
};

// Mixes the cues that are playing and the loops asked for into the output buffer. Called from
// the audio thread (Mix) and from the game thread (Play, SetLoops); the lock keeps them apart.
class SoundMixer {
 public:
  explicit SoundMixer(int sampleRate);

  // Starts a cue; a loop's clip ("music", "engine", "squeal") is not started this way.
  void Play(std::string_view clip, float volume);
  // The loops that play from now on; every other loop fades out. A loop glides to a new volume
  // or pitch over a few milliseconds instead of jumping (a jump would click), and carries on
  // where it was when it comes back.
  void SetLoops(const std::vector<LoopRequest>& loops);
  // Fills `frames` stereo frames (interleaved left, right).
  void Mix(float* out, int frames);

  [[nodiscard]] int sampleRate() const { return sampleRate_; }
  [[nodiscard]] int voicesPlaying() const;
  // Whether the loop of `clip` is asked for (it may still be fading in or out).
  [[nodiscard]] bool loopOn(std::string_view clip) const;

 private:
  struct Voice {
    std::shared_ptr<const std::vector<float>> samples;
    std::size_t position = 0;
    float volume = 1;
  };
  struct Loop {
    std::string clip;
    std::shared_ptr<const std::vector<float>> samples;
    double position = 0;
    float volume = 0, targetVolume = 0;
    float pitch = 1, targetPitch = 1;
    bool on = false;
  };
  std::shared_ptr<const std::vector<float>> Clip(std::string_view clip);
  Loop& LoopOf(std::string_view clip);

  int sampleRate_;
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::shared_ptr<const std::vector<float>>>> clips_;
  std::vector<Voice> voices_;
  std::vector<Loop> loops_;
};

// Whether a clip is one of the loops rather than a cue.
bool IsLoopClip(std::string_view clip);

}  // namespace sp::render
