#include "platform/render/sound_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace sp::render {
namespace {

constexpr double kTau = 6.283185307179586;
constexpr std::size_t kMaxVoices = 16;
// A loop's volume moves by at most its whole range in this time, its pitch glides with this
// time constant: quick enough to follow the car, slow enough not to click.
constexpr double kVolumeRamp = 0.02;  // s
constexpr double kPitchGlide = 0.04;  // s
// Above this level the mix bends smoothly toward full scale instead of being cut off there.
constexpr float kKnee = 0.8f;

// Attack and decay envelope so no cue starts or stops with a click of its own.
float Envelope(double t, double length, double attack, double release) {
  if (t < attack) return static_cast<float>(t / attack);
  if (t > length - release) return static_cast<float>(std::max(0.0, (length - t) / release));
  return 1;
}

std::vector<float> Tone(int rate, double seconds, auto&& wave) {
  const auto n = static_cast<std::size_t>(seconds * rate);
  std::vector<float> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / rate;
    out[i] = static_cast<float>(wave(t));
  }
  return out;
}

// A fixed noise sequence, so a cue sounds the same every time.
double Noise(std::uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
}

std::vector<float> Music(int rate) {
  // Eight beats at 120 per minute: a bass line and a plucked arpeggio over four chords.
  const double beat = 0.5;
  const double chords[4][3] = {{220.0, 277.18, 329.63},
                               {196.0, 246.94, 293.66},
                               {174.61, 220.0, 261.63},
                               {196.0, 246.94, 329.63}};
  return Tone(rate, beat * 16, [&](double t) {
    const int b = static_cast<int>(t / beat);
    const double inBeat = t - b * beat;
    const auto& chord = chords[(b / 4) % 4];
    double bass = 0.35 * std::sin(kTau * chord[0] / 2 * t) * std::exp(-inBeat * 3);
    double pluckFreq = chord[b % 3] * 2;
    double half = std::fmod(t, beat / 2);
    double pluck = 0.18 * std::sin(kTau * pluckFreq * t) * std::exp(-half * 9);
    return (bass + pluck) * Envelope(t, beat * 16, 0.005, 0.005);
  });
}

// One second of an engine at 60 firings a second: a few harmonics, each a whole number of
// cycles in the second so the loop runs on without a seam, throbbing at half the firing rate,
// with a breath of noise. Played faster for higher revs.
std::vector<float> Engine(int rate) {
  constexpr double f = 60;
  std::uint32_t state = 777;
  return Tone(rate, 1.0, [&](double t) {
    const double tone = 0.55 * std::sin(kTau * f * t) + 0.3 * std::sin(kTau * 2 * f * t + 0.6) +
                        0.18 * std::sin(kTau * 3 * f * t + 1.3) +
                        0.1 * std::sin(kTau * 5 * f * t + 2.1);
    const double throb = 0.78 + 0.22 * std::sin(kTau * f / 2 * t);
    return 0.55 * tone * throb + 0.03 * Noise(state);
  });
}

// A tyre's screech: a high tone that wavers, with an edge of its fifth and of noise; whole
// cycles in its second, like the engine.
std::vector<float> Squeal(int rate) {
  std::uint32_t state = 4242;
  return Tone(rate, 1.0, [&](double t) {
    const double waver = 0.0025 * std::sin(kTau * 7 * t);  // s of phase: about 7 % of pitch
    const double tone =
        std::sin(kTau * 1150 * (t + waver)) + 0.35 * std::sin(kTau * 1725 * (t + waver) + 0.4);
    return 0.32 * tone + 0.06 * Noise(state);
  });
}

}  // namespace

bool IsLoopClip(std::string_view clip) {
  return clip == "music" || clip == "engine" || clip == "squeal";
}

std::vector<float> SynthesizeClip(std::string_view clip, int rate) {
  if (clip == "click")
    return Tone(rate, 0.05, [](double t) {
      return 0.5 * std::sin(kTau * 1800 * t) * std::exp(-t * 80) * Envelope(t, 0.05, 0.001, 0.01);
    });
  if (clip == "impact") {
    std::uint32_t state = 12345;
    return Tone(rate, 0.35, [state](double t) mutable {
      double thud = std::sin(kTau * (90 - 60 * t) * t) * std::exp(-t * 10);
      double crunch = Noise(state) * std::exp(-t * 18) * 0.5;
      return 0.6 * (thud + crunch) * Envelope(t, 0.35, 0.002, 0.05);
    });
  }
  if (clip == "star")
    return Tone(rate, 0.45, [](double t) {
      double f = t < 0.12 ? 880 : (t < 0.24 ? 1108.73 : 1318.51);
      return 0.35 * (std::sin(kTau * f * t) + 0.3 * std::sin(kTau * 2 * f * t)) *
             std::exp(-std::fmod(t, 0.12) * 6) * Envelope(t, 0.45, 0.003, 0.08);
    });
  if (clip == "chime")
    // Two bell strokes a fourth apart, the second over the first's ring.
    return Tone(rate, 0.9, [](double t) {
      auto bell = [](double f, double s) {
        return s < 0 ? 0.0
                     : (std::sin(kTau * f * s) + 0.4 * std::sin(kTau * 2.76 * f * s)) *
                           std::exp(-s * 5);
      };
      return 0.3 * (bell(1318.51, t) + bell(1760.0, t - 0.14)) * Envelope(t, 0.9, 0.002, 0.2);
    });
  if (clip == "music") return Music(rate);
  if (clip == "engine") return Engine(rate);
  if (clip == "squeal") return Squeal(rate);
  return Tone(rate, 0.08, [](double t) {
    return 0.25 * std::sin(kTau * 660 * t) * Envelope(t, 0.08, 0.005, 0.04);
  });
}

SoundMixer::SoundMixer(int sampleRate) : sampleRate_(sampleRate) {
  // Made up front: the music starts with the first menu, the engine with the first level.
  for (const char* clip : {"music", "engine", "squeal"}) LoopOf(clip);
}

std::shared_ptr<const std::vector<float>> SoundMixer::Clip(std::string_view clip) {
  for (auto& [name, samples] : clips_)
    if (name == clip) return samples;
  auto made = std::make_shared<const std::vector<float>>(SynthesizeClip(clip, sampleRate_));
  clips_.emplace_back(std::string(clip), made);
  return made;
}

SoundMixer::Loop& SoundMixer::LoopOf(std::string_view clip) {
  for (Loop& l : loops_)
    if (l.clip == clip) return l;
  Loop made;
  made.clip = std::string(clip);
  made.samples = std::make_shared<const std::vector<float>>(SynthesizeClip(clip, sampleRate_));
  std::lock_guard lock(mutex_);
  loops_.push_back(std::move(made));
  return loops_.back();
}

void SoundMixer::Play(std::string_view clip, float volume) {
  if (IsLoopClip(clip)) return;  // loops are asked for with SetLoops
  auto samples = Clip(clip);
  std::lock_guard lock(mutex_);
  if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());
  voices_.push_back({std::move(samples), 0, std::clamp(volume, 0.0f, 1.0f)});
}

void SoundMixer::SetLoops(const std::vector<LoopRequest>& loops) {
  // Every loop the game may ask for was made up front, so the audio thread never sees the list
  // grow; an unknown clip is no loop and is not played.
  std::lock_guard lock(mutex_);
  for (Loop& l : loops_) {
    l.on = false;
    l.targetVolume = 0;
  }
  for (const LoopRequest& r : loops)
    for (Loop& l : loops_)
      if (l.clip == r.clip) {
        const float volume = std::isfinite(r.volume) ? std::clamp(r.volume, 0.0f, 1.0f) : 0.0f;
        l.on = volume > 0;
        l.targetVolume = std::max(l.targetVolume, volume);
        if (std::isfinite(r.pitch)) l.targetPitch = std::clamp(r.pitch, 0.25f, 4.0f);
      }
}

void SoundMixer::Mix(float* out, int frames) {
  std::lock_guard lock(mutex_);
  const auto n = static_cast<std::size_t>(std::max(frames, 0));
  const auto volumeStep = static_cast<float>(1.0 / (kVolumeRamp * sampleRate_));
  const auto glide = static_cast<float>(1.0 - std::exp(-1.0 / (kPitchGlide * sampleRate_)));
  for (std::size_t i = 0; i < n; ++i) {
    float s = 0;
    for (Loop& l : loops_) {
      const std::vector<float>& samples = *l.samples;
      if (samples.empty() || (l.volume == 0 && l.targetVolume == 0)) continue;
      l.volume += std::clamp(l.targetVolume - l.volume, -volumeStep, volumeStep);
      l.pitch += (l.targetPitch - l.pitch) * glide;
      // Read between samples: a loop played at another pitch steps through it unevenly.
      const auto at = static_cast<std::size_t>(l.position);
      const auto frac = static_cast<float>(l.position - static_cast<double>(at));
      const float a = samples[at];
      const float b = samples[(at + 1) % samples.size()];
      s += (a + (b - a) * frac) * l.volume;
      l.position += l.pitch;
      const auto size = static_cast<double>(samples.size());
      if (l.position >= size) l.position = std::fmod(l.position, size);
    }
    for (Voice& v : voices_)
      if (v.position < v.samples->size()) s += (*v.samples)[v.position++] * v.volume;
    // A soft knee: several loud sounds at once bend toward full scale rather than clip.
    const float m = std::fabs(s);
    if (m > kKnee) {
      const float over = (m - kKnee) / (1 - kKnee);
      s = std::copysign(kKnee + (1 - kKnee) * over / (1 + over), s);
    }
    out[2 * i] = s;
    out[2 * i + 1] = s;
  }
  std::erase_if(voices_, [](const Voice& v) { return v.position >= v.samples->size(); });
}

int SoundMixer::voicesPlaying() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(voices_.size());
}

bool SoundMixer::loopOn(std::string_view clip) const {
  std::lock_guard lock(mutex_);
  for (const Loop& l : loops_)
    if (l.clip == clip) return l.on;
  return false;
}

}  // namespace sp::render
