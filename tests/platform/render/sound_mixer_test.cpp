#include "platform/render/sound_mixer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/audio_source.h"
#include "platform/render/audio_output.h"

namespace sp::render {
namespace {

float Peak(const std::vector<float>& samples) {
  float p = 0;
  for (float s : samples) p = std::max(p, std::fabs(s));
  return p;
}

TEST(SoundMixer, EveryCueIsAShortAudibleSoundThatStaysInRange) {
  for (const char* clip : {"click", "impact", "star", "music", "unknown cue"}) {
    std::vector<float> s = SynthesizeClip(clip, 44100);
    ASSERT_FALSE(s.empty()) << clip;
    EXPECT_LE(s.size(), 44100u * 10) << clip;
    EXPECT_GT(Peak(s), 0.05f) << clip;
    EXPECT_LE(Peak(s), 1.0f) << clip;
    // Starts and ends near silence, so no cue clicks at its edges.
    EXPECT_LT(std::fabs(s.front()), 0.05f) << clip;
    EXPECT_LT(std::fabs(s.back()), 0.05f) << clip;
  }
}

TEST(SoundMixer, CuesPlayToTheirEndAndTheMusicFollowsItsSwitch) {
  SoundMixer mixer(8000);
  std::vector<float> out(2 * 8000);
  mixer.Mix(out.data(), 8000);
  EXPECT_EQ(Peak(out), 0);

  mixer.Play("click", 1);
  mixer.Play("impact", 0.5f);
  EXPECT_EQ(mixer.voicesPlaying(), 2);
  mixer.Mix(out.data(), 8000);  // a second is longer than either cue
  EXPECT_GT(Peak(out), 0.05f);
  EXPECT_LE(Peak(out), 1.0f);
  EXPECT_EQ(mixer.voicesPlaying(), 0);
  for (std::size_t i = 0; i < out.size(); i += 2)
    ASSERT_EQ(out[i], out[i + 1]) << "both ears alike";

  mixer.Play("music", 1);  // the loop is not a cue
  EXPECT_EQ(mixer.voicesPlaying(), 0);
  mixer.SetMusic(true, 0.5f);
  mixer.Mix(out.data(), 8000);
  EXPECT_GT(Peak(out), 0.01f);
  mixer.SetMusic(false, 0.5f);
  mixer.Mix(out.data(), 8000);
  EXPECT_EQ(Peak(out), 0);
}

TEST(SoundMixer, TheMusicPlaysWhileALoopingSourceIsShownAndNotMuted) {
  Engine engine;
  GameObject& music = engine.CreateObject("Music");
  AudioSource& source = music.AddComponent<AudioSource>();
  source.clip = "music";
  source.volume = 0.4f;
  float volume = 0;
  EXPECT_FALSE(MusicWanted(engine, volume)) << "not a looping source";
  source.loop = true;
  EXPECT_TRUE(MusicWanted(engine, volume));
  EXPECT_FLOAT_EQ(volume, 0.4f);
  source.mute = true;
  EXPECT_FALSE(MusicWanted(engine, volume));
  source.mute = false;
  music.SetActive(false);
  EXPECT_FALSE(MusicWanted(engine, volume));
}

}  // namespace
}  // namespace sp::render
