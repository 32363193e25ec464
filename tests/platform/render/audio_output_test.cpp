#include "platform/render/audio_output.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/engine/audio_source.h"
#include "scoped_env.h"

namespace sp::render {
namespace {

// SDL's silent audio driver stands in for a sound card: the cues of the game reach the mixer.
class AudioOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    out = AudioOutput::Open();
    if (!out) GTEST_SKIP() << "SDL's dummy audio driver is not available";
    out->Attach(engine);
  }
  void TearDown() override { out.reset(); }
  AudioSource& Source(const char* clip) {
    AudioSource& s = engine.CreateObject(clip).AddComponent<AudioSource>();
    s.clip = clip;
    return s;
  }
  sp::testing::ScopedEnv audioDriver_{"SDL_AUDIODRIVER", "dummy"};  // put back afterwards
  Engine engine;
  std::unique_ptr<AudioOutput> out;
};

TEST_F(AudioOutputTest, AShownUnmutedSourceStartsItsCueAndAMutedOrHiddenOneDoesNot) {
  AudioSource& click = Source("click");
  AudioSource& impact = Source("impact");
  impact.mute = true;
  AudioSource& star = Source("star");
  star.gameObject().SetActive(false);
  click.Play();
  impact.Play();
  star.Play();
  EXPECT_EQ(out->mixer().voicesPlaying(), 1);
  EXPECT_EQ(impact.playCount(), 1) << "the game still counts the play";
}

TEST_F(AudioOutputTest, TheMusicFollowsItsLoopingSourceAndGoingAwayUnhooksTheCues) {
  AudioSource& music = Source("music");
  music.loop = true;
  out->Update(engine);
  EXPECT_TRUE(out->mixer().loopOn("music"));
  music.gameObject().SetActive(false);  // the music switch turned off
  out->Update(engine);
  EXPECT_FALSE(out->mixer().loopOn("music"));
  out.reset();
  AudioSource& click = Source("click");
  click.Play();  // silent, and no crash (the sanitizer build would see a freed mixer)
  EXPECT_EQ(click.playCount(), 1);
}

}  // namespace
}  // namespace sp::render
