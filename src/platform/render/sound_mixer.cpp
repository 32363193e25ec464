#include "platform/render/sound_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace sp::render {
namespace {

constexpr double kTau = 6.283185307179586;
constexpr std::size_t kMaxVoices = 16;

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

}  // namespace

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
  if (clip == "music") return Music(rate);
  return Tone(rate, 0.08, [](double t) {
    return 0.25 * std::sin(kTau * 660 * t) * Envelope(t, 0.08, 0.005, 0.04);
  });
}

SoundMixer::SoundMixer(int sampleRate) : sampleRate_(sampleRate) {
  music_ = std::make_shared<const std::vector<float>>(SynthesizeClip("music", sampleRate));
}

std::shared_ptr<const std::vector<float>> SoundMixer::Clip(std::string_view clip) {
  for (auto& [name, samples] : clips_)
    if (name == clip) return samples;
  auto made = std::make_shared<const std::vector<float>>(SynthesizeClip(clip, sampleRate_));
  clips_.emplace_back(std::string(clip), made);
  return made;
}

void SoundMixer::Play(std::string_view clip, float volume) {
  if (clip == "music") return;  // the loop is switched with SetMusic
  auto samples = Clip(clip);
  std::lock_guard lock(mutex_);
  if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());
  voices_.push_back({std::move(samples), 0, std::clamp(volume, 0.0f, 1.0f)});
}

void SoundMixer::SetMusic(bool on, float volume) {
  std::lock_guard lock(mutex_);
  musicOn_ = on;
  musicVolume_ = std::clamp(volume, 0.0f, 1.0f);
}

void SoundMixer::Mix(float* out, int frames) {
  std::lock_guard lock(mutex_);
  const auto n = static_cast<std::size_t>(std::max(frames, 0));
  for (std::size_t i = 0; i < n; ++i) {
    float s = 0;
    if (musicOn_ && music_ && !music_->empty()) {
      s += (*music_)[musicPosition_] * musicVolume_;
      musicPosition_ = (musicPosition_ + 1) % music_->size();
    }
    for (Voice& v : voices_)
      if (v.position < v.samples->size()) s += (*v.samples)[v.position++] * v.volume;
    s = std::clamp(s, -1.0f, 1.0f);
    out[2 * i] = s;
    out[2 * i + 1] = s;
  }
  std::erase_if(voices_, [](const Voice& v) { return v.position >= v.samples->size(); });
}

int SoundMixer::voicesPlaying() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(voices_.size());
}

bool SoundMixer::musicOn() const {
  std::lock_guard lock(mutex_);
  return musicOn_;
}

}  // namespace sp::render
