#include "platform/render/sound_mixer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/audio_source.h"
#include "platform/render/audio_output.h"

namespace sp::render {
namespace {

float Peak(const std::vector<float>& samples, std::size_t from = 0) {
  float p = 0;
  for (std::size_t i = from; i < samples.size(); ++i) p = std::max(p, std::fabs(samples[i]));
  return p;
}

bool AllFinite(const std::vector<float>& samples) {
  for (float s : samples)
    if (!std::isfinite(s)) return false;
  return true;
}

// Upward crossings a second of the left channel, each from below -band to above +band, so the
// noise near zero counts for nothing: the pitch heard.
double CrossingsPerSecond(const std::vector<float>& stereo, int rate, float band) {
  int n = 0;
  bool low = false;
  for (std::size_t i = 0; i < stereo.size(); i += 2) {
    if (stereo[i] < -band) low = true;
    if (low && stereo[i] > band) {
      ++n;
      low = false;
    }
  }
  return n / (static_cast<double>(stereo.size() / 2) / rate);
}

TEST(SoundMixer, EveryCueIsAShortAudibleSoundThatStaysInRange) {
  for (const char* clip : {"click", "impact", "star", "chime", "unknown cue"}) {
    std::vector<float> s = SynthesizeClip(clip, 44100);
    ASSERT_FALSE(s.empty()) << clip;
    EXPECT_LE(s.size(), 44100u * 10) << clip;
    EXPECT_GT(Peak(s), 0.05f) << clip;
    EXPECT_LE(Peak(s), 1.0f) << clip;
    EXPECT_TRUE(AllFinite(s)) << clip;
    // Starts and ends near silence, so no cue clicks at its edges.
    EXPECT_LT(std::fabs(s.front()), 0.05f) << clip;
    EXPECT_LT(std::fabs(s.back()), 0.05f) << clip;
  }
}

// A loop runs on from its last sample into its first without a step a listener would hear as
// a click: the seam is no larger than the loop's own largest step between neighbours.
TEST(SoundMixer, EveryLoopIsAudibleInRangeAndSeamless) {
  for (const char* clip : {"music", "engine", "squeal"}) {
    EXPECT_TRUE(IsLoopClip(clip)) << clip;
    std::vector<float> s = SynthesizeClip(clip, 44100);
    ASSERT_GT(s.size(), 44100u / 2) << clip;
    EXPECT_GT(Peak(s), 0.1f) << clip;
    EXPECT_LE(Peak(s), 0.8f) << clip << ": room left for the rest of the mix";
    EXPECT_TRUE(AllFinite(s)) << clip;
    float step = 0;
    for (std::size_t i = 1; i < s.size(); ++i) step = std::max(step, std::fabs(s[i] - s[i - 1]));
    EXPECT_LE(std::fabs(s.front() - s.back()), step) << clip;
  }
  for (const char* cue : {"click", "impact", "star", "chime"}) EXPECT_FALSE(IsLoopClip(cue));
}

TEST(SoundMixer, CuesPlayToTheirEndAndTheLoopsFollowWhatIsAsked) {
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

  for (const char* loop : {"music", "engine", "squeal"}) {
    mixer.Play(loop, 1);  // a loop is not a cue
    EXPECT_EQ(mixer.voicesPlaying(), 0) << loop;
    mixer.SetLoops({{loop, 0.5f, 1}});
    EXPECT_TRUE(mixer.loopOn(loop));
    mixer.Mix(out.data(), 8000);
    EXPECT_GT(Peak(out), 0.01f) << loop;
    mixer.SetLoops({});
    EXPECT_FALSE(mixer.loopOn(loop));
    mixer.Mix(out.data(), 8000);
    EXPECT_EQ(Peak(out, 2 * 400), 0) << loop << ": silent once faded out, within 50 ms";
  }
  mixer.SetLoops({{"no such loop", 1, 1}});
  mixer.Mix(out.data(), 8000);
  EXPECT_EQ(Peak(out), 0) << "an unknown loop is not played";
}

// The engine note played faster is heard higher, and a sudden change of what is asked glides
// there: the sound goes on from where it was and grows over milliseconds, not in one step.
TEST(SoundMixer, ALoopsPitchFollowsTheRequestAndGlidesThere) {
  const int rate = 22050;
  SoundMixer mixer(rate);
  std::vector<float> out(2 * rate);
  double heard[3] = {};
  const float pitches[] = {0.7f, 1.4f, 2.6f};
  for (int i = 0; i < 3; ++i) {
    mixer.SetLoops({{"engine", 0.5f, pitches[i]}});
    mixer.Mix(out.data(), rate / 4);  // the glide settles
    mixer.Mix(out.data(), rate);
    heard[i] = CrossingsPerSecond(out, rate, 0.05f);
  }
  EXPECT_GT(heard[0], 20) << "a note, not noise";
  EXPECT_NEAR(heard[1] / heard[0], 2.0, 0.25);
  EXPECT_NEAR(heard[2] / heard[0], 2.6 / 0.7, 0.45);

  mixer.SetLoops({{"engine", 0.1f, 0.7f}});
  mixer.Mix(out.data(), rate / 2);
  const float lastBefore = out[out.size() / 2 - 2];
  mixer.SetLoops({{"engine", 1, 2.6f}, {"squeal", 1, 1}});  // a sudden full throttle and slide
  std::vector<float> after(2 * 2000);
  mixer.Mix(after.data(), 2000);
  EXPECT_LT(std::fabs(after[0] - lastBefore), 0.05f) << "no step at the change";
  float early = 0, settled = 0;
  for (std::size_t i = 0; i < 2 * 20; i += 2) early = std::max(early, std::fabs(after[i]));
  for (std::size_t i = 2 * 1500; i < after.size(); i += 2)
    settled = std::max(settled, std::fabs(after[i]));
  EXPECT_LT(early, 0.35f * settled) << "the first millisecond is still quiet";
}

// Everything at once at full volume, for a long while: never a sample out of range, never one
// that is not a number.
TEST(SoundMixer, EverySoundAtOnceStaysInRangeAndIsANumber) {
  const int rate = 22050;
  SoundMixer mixer(rate);
  mixer.SetLoops({{"music", 1, 1}, {"engine", 1, 4}, {"squeal", 1, 1}});
  std::vector<float> out(2 * rate);
  for (int round = 0; round < 4; ++round) {
    for (const char* cue : {"impact", "impact", "chime", "star", "click"}) mixer.Play(cue, 1);
    mixer.Mix(out.data(), rate);
    EXPECT_TRUE(AllFinite(out)) << round;
    EXPECT_LT(Peak(out), 1.0f) << round << ": bent below full scale, not clipped at it";
  }
  mixer.SetLoops({{"engine", std::nanf(""), std::nanf("")}, {"squeal", -2, 1e9f}});
  mixer.Mix(out.data(), rate);
  EXPECT_TRUE(AllFinite(out)) << "a request that is no number is ignored";
}

TEST(SoundMixer, TheLoopsPlayWhileTheirSourcesAreHeard) {
  Engine engine;
  auto source = [&](const char* clip) -> AudioSource& {
    AudioSource& s = engine.CreateObject(clip).AddComponent<AudioSource>();
    s.clip = clip;
    return s;
  };
  AudioSource& music = source("music");
  AudioSource& note = source("engine");
  music.volume = 0.4f;
  EXPECT_TRUE(LoopsWanted(engine).empty()) << "not looping sources";
  music.loop = true;
  note.loop = true;
  note.pitch = 1.8f;
  note.volume = 0.3f;
  std::vector<LoopRequest> wanted = LoopsWanted(engine);
  ASSERT_EQ(wanted.size(), 2u);
  EXPECT_EQ(wanted[0].clip, "music");
  EXPECT_FLOAT_EQ(wanted[0].volume, 0.4f);
  EXPECT_EQ(wanted[1].clip, "engine");
  EXPECT_FLOAT_EQ(wanted[1].pitch, 1.8f);
  EXPECT_FLOAT_EQ(wanted[1].volume, 0.3f);

  music.mute = true;  // the music switch or the effects switch
  EXPECT_EQ(LoopsWanted(engine).size(), 1u);
  music.mute = false;
  music.gameObject().SetActive(false);
  EXPECT_EQ(LoopsWanted(engine).size(), 1u);
  note.volume = 0;
  EXPECT_TRUE(LoopsWanted(engine).empty()) << "a silent source asks for nothing";
  note.volume = 0.3f;
  engine.SetApplicationPaused(true);  // in the background: the game stands still, unheard
  EXPECT_TRUE(LoopsWanted(engine).empty());
  engine.SetApplicationPaused(false);
  EXPECT_EQ(LoopsWanted(engine).size(), 1u);
  engine.SetCovered(true);  // a full-screen ad: the same
  EXPECT_TRUE(LoopsWanted(engine).empty());
}

}  // namespace
}  // namespace sp::render
