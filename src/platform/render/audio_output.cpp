/*
 * Connects an engine's audio sources to an SDL device through a shared mixer. One-shot cues reach
 * the mixer through the engine's play hook, while loops are gathered from the scene at each
 * Update. SDL pulls the mixed sound through Callback on its own thread, so the mixer must outlive
 * the open device.
 */
#include "platform/render/audio_output.h"

#include <SDL.h>

#include <algorithm>

#include "platform/engine/audio_source.h"
#include "platform/engine/log.h"

namespace sp::render {
namespace {

constexpr int kRate = 44100;

void Callback(void* user, Uint8* stream, int bytes) {
  auto* mixer = static_cast<SoundMixer*>(user);
  // Mix counts stereo frames, not bytes: two 4-byte floats make 8 bytes, so a buffer of 8192 bytes
  // asks for 1024 frames.
  mixer->Mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

}  // namespace

std::vector<LoopRequest> LoopsWanted(const Engine& engine) {
  std::vector<LoopRequest> out;
  if (engine.applicationPaused()) return out;
  for (const AudioSource* s : engine.FindObjectsOfType<AudioSource>()) {
    if (!s->loop || !s->audible()) continue;
    auto same = std::find_if(out.begin(), out.end(),
                             [&](const LoopRequest& r) { return r.clip == s->clip; });
    // One request per clip: volumes 0.4 and then 0.7 leave a single entry at 0.7 with the second
    // source's pitch. On a tie the first source found stays.
    if (same == out.end())
      out.push_back({s->clip, s->volume, s->pitch});
    else if (s->volume > same->volume)
      *same = {s->clip, s->volume, s->pitch};
  }
  return out;
}

std::unique_ptr<AudioOutput> AudioOutput::Open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Info("render", std::string("no sound: ") + SDL_GetError());
    return nullptr;
  }
  std::unique_ptr<AudioOutput> out(new AudioOutput());
  out->mixer_ = std::make_shared<SoundMixer>(kRate);
  SDL_AudioSpec want{};
  want.freq = kRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = Callback;
  want.userdata = out->mixer_.get();
  SDL_AudioSpec got{};
  // Allowing no changes makes SDL convert to the device's own format, so Callback can rely on
  // stereo floats at kRate.
  out->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
  if (out->device_ == 0) {
    Log::Info("render", std::string("no sound device, the game runs silent: ") + SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  // SDL opens a device paused; Callback is not run until this call.
  SDL_PauseAudioDevice(out->device_, 0);
  return out;
}

void AudioOutput::Attach(Engine& engine) {
  // The hook holds the mixer weakly: the engine may outlive the sound output, and the engine may
  // also go first (the window outlives the game).
  std::weak_ptr<SoundMixer> weak = mixer_;
  engine.onAudioPlay = [weak](const AudioSource& s) {
    if (auto mixer = weak.lock(); mixer && s.audible()) mixer->Play(s.clip, s.volume);
  };
}

AudioOutput::~AudioOutput() {
  // Closing comes before mixer_ is released, as Callback holds a bare pointer to it.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::Update(const Engine& engine) { mixer_->SetLoops(LoopsWanted(engine)); }

}  // namespace sp::render
