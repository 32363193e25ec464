/*
 * Builds a small scene around a SoundManager and checks its two switches, its cues and the lookup
 * that callers use. Music is judged by whether its object is active, while effects are judged by
 * play counts and by whether a source is audible. The switches write their argument to the store,
 * but a manager starting in a scene does not apply the stored values. Each test gets its own
 * engine, and the log is cleared so that error lines can be counted per test.
 */
#include "state/sound_manager.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/vehicle/vehicle_sound.h"
#include "state/progress_store.h"

namespace sp {
namespace {

// A playable scene's sound manager as the scenes author it: the music, the effects group and the
// two cues, each with its audio source.
class SoundManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    Log::Clear();
    engine_ = std::make_unique<Engine>();
    GameObject& root = engine_->CreateObject("SoundManager");
    sound_ = &root.AddComponent<SoundManager>();
    music_ = &root.CreateChild("Music");
    music_->AddComponent<AudioSource>().clip = "music";
    GameObject& effects = root.CreateChild("Effects");
    GameObject& click = effects.CreateChild("Click");
    click_ = &click.AddComponent<AudioSource>();
    GameObject& impact = effects.CreateChild("Impact");
    impact_ = &impact.AddComponent<AudioSource>();
    sound_->bfxSound = music_;
    sound_->clickSound = &click;
    sound_->sfxSound = &effects;
    sound_->carImpact = &impact;
    // The manager's fields are assigned before this first frame, so whatever it does on starting
    // finds the scene already wired.
    engine_->RunFrameSeconds(1.0 / 60);
  }
  void TearDown() override { engine_.reset(); }
  // Counts every error line since SetUp cleared the log, not just those from the latest call, so
  // expected totals accumulate within a test.
  int ErrorLines() {
    int n = 0;
    for (const LogLine& l : Log::Lines()) n += l.level == LogLevel::Error ? 1 : 0;
    return n;
  }

  Engine& engine() { return *engine_; }
  std::unique_ptr<Engine> engine_;
  // These point at objects the engine owns; they are valid only while engine_ lives and the
  // objects have not been destroyed.
  SoundManager* sound_ = nullptr;
  GameObject* music_ = nullptr;
  AudioSource* click_ = nullptr;
  AudioSource* impact_ = nullptr;
};

struct SwitchCase {
  // The switch is inverted: 0 turns the sound on, and the other values used here (1, 2 and 3) turn
  // it off.
  int canrun;
  bool on;  // what the player hears after the call
};

TEST_F(SoundManagerTest, MusicSwitchStoresItsArgumentAndPlaysOnlyForZero) {
  const SwitchCase cases[] = {{1, false}, {0, true}, {1, false}, {2, false}, {0, true}};
  for (const SwitchCase& c : cases) {
    sound_->CheckSoundsbfx(c.canrun);
    // The fallback of -1 matches no case, so a switch that failed to store its argument would show
    // up here.
    EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kBfx, -1), c.canrun);
    EXPECT_EQ(music_->activeSelf(), c.on) << c.canrun;
  }
  // The music switch leaves the effects entry unwritten and makes no click of its own.
  EXPECT_FALSE(ProgressStore(engine()).HasEntry(keys::kSfx));
  EXPECT_EQ(click_->playCount(), 0);
}

TEST_F(SoundManagerTest, EffectsSwitchStoresItsArgumentAndMutesBothCuesUntilTurnedOn) {
  const SwitchCase cases[] = {{1, false}, {0, true}, {3, false}, {0, true}};
  for (const SwitchCase& c : cases) {
    // Play counts only grow, so each row measures from the counts taken just before its switch. A
    // muted cue must leave its count unchanged, not merely play silently.
    const int clicks = click_->playCount();
    const int impacts = impact_->playCount();
    sound_->checkSoundsSfx(c.canrun);
    EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kSfx, -1), c.canrun);
    sound_->PlayClickSound();
    sound_->carImpactSound();
    const int heard = c.on ? 1 : 0;
    EXPECT_EQ(click_->playCount(), clicks + heard) << c.canrun;
    EXPECT_EQ(impact_->playCount(), impacts + heard) << c.canrun;
    EXPECT_EQ(sound_->effectsMuted(), !c.on);
    // The music is a switch of its own.
    EXPECT_TRUE(music_->activeSelf());
  }
  EXPECT_FALSE(ProgressStore(engine()).HasEntry(keys::kBfx));
}

// Effects off is silence for every effect of the scene: the cues, the checkpoint chime, and the
// cars' engine notes, tyres and impacts (a car built as the game builds it); on again, all of
// it is heard.
TEST_F(SoundManagerTest, TheEffectsSwitchSilencesTheCarsAndTheChimeToo) {
  GameObject& chime = engine().FindByName("Effects")->CreateChild("CheckpointChime");
  AudioSource& chimeSource = chime.AddComponent<AudioSource>();
  sound_->checkpointChime = &chime;
  GameObject& car = engine().CreateObject("Car");
  VehicleSound& carSound = car.AddComponent<VehicleSound>();
  // Gives the car a child object per clip, so the engine note, squeal and impact each have a
  // source of their own.
  auto source = [&car](const char* clip, bool loop) {
    AudioSource& s = car.CreateChild(clip).AddComponent<AudioSource>();
    s.clip = clip;
    s.loop = loop;
    s.volume = 0.4f;
    return &s;
  };
  carSound.engineNote = source("engine", true);
  carSound.tyreSqueal = source("squeal", true);
  carSound.impact = source("impact", false);
  engine().RunFrameSeconds(1.0 / 60);
  int heard = 0;
  // Counts only starts that can be heard, so a source that is started while muted adds nothing.
  engine().onAudioPlay = [&](const AudioSource& s) { heard += s.audible() ? 1 : 0; };

  const SwitchCase cases[] = {{1, false}, {0, true}, {2, false}, {0, true}};
  for (const SwitchCase& c : cases) {
    sound_->checkSoundsSfx(c.canrun);
    engine().RunFrameSeconds(1.0 / 60);
    // Reset after the frame, so that only the four triggers below are counted, not anything that
    // started when the switch took effect.
    heard = 0;
    sound_->PlayClickSound();
    sound_->carImpactSound();
    sound_->PlayCheckpointChime();
    Collision hit;
    hit.impulse = 20000;
    carSound.OnCollisionEnter(hit);
    // The four are the click, the manager's impact cue, the chime and the car's own impact. The
    // engine note and squeal loop, so they are checked by audibility instead of by starts.
    EXPECT_EQ(heard, c.on ? 4 : 0) << c.canrun;
    EXPECT_EQ(carSound.engineNote->audible(), c.on) << c.canrun;
    EXPECT_EQ(carSound.tyreSqueal->audible(), c.on) << c.canrun;
  }
  // Two rows have effects on, so the chime must have started at least twice; starts during the
  // muted rows are left open.
  EXPECT_GE(chimeSource.playCount(), 2);
}

TEST_F(SoundManagerTest, EachCueStartsOnlyItsOwnSource) {
  sound_->PlayClickSound();
  EXPECT_EQ(click_->playCount(), 1);
  EXPECT_EQ(impact_->playCount(), 0);
  sound_->carImpactSound();
  sound_->carImpactSound();
  EXPECT_EQ(click_->playCount(), 1);
  EXPECT_EQ(impact_->playCount(), 2);
}

TEST_F(SoundManagerTest, SceneStartKeepsTheAuthoredMusicWhateverIsStored) {
  // Neither switch is read back: a scene that starts after music was turned off plays it.
  ProgressStore(engine()).WriteInt(keys::kBfx, 1);
  ProgressStore(engine()).WriteInt(keys::kSfx, 1);
  // A second manager in the same engine stands in for the next scene's, and is wired before the
  // frame that starts it.
  GameObject& root = engine_->CreateObject("NextScenesSound");
  SoundManager& next = root.AddComponent<SoundManager>();
  GameObject& music = root.CreateChild("Music");
  GameObject& click = root.CreateChild("Click");
  AudioSource& clickSource = click.AddComponent<AudioSource>();
  next.bfxSound = &music;
  next.clickSound = &click;
  engine_->RunFrameSeconds(1.0 / 60);
  EXPECT_TRUE(music.activeSelf());
  next.PlayClickSound();
  EXPECT_EQ(clickSource.playCount(), 1);
}

// Find and Click take only the engine, so callers need not hold a manager pointer that could
// outlive its scene.
TEST_F(SoundManagerTest, CallersFindTheLoadedScenesManagerAtEachCall) {
  EXPECT_EQ(SoundManager::Find(engine()), sound_);
  SoundManager::Click(engine());
  EXPECT_EQ(click_->playCount(), 1);
  EXPECT_EQ(ErrorLines(), 0);
}

TEST_F(SoundManagerTest, AMissingManagerOrCueIsReportedAndSkipped) {
  sound_->clickSound = nullptr;
  sound_->carImpact = nullptr;
  sound_->PlayClickSound();
  sound_->carImpactSound();
  EXPECT_EQ(click_->playCount(), 0);
  EXPECT_EQ(impact_->playCount(), 0);

  engine_->Destroy(&sound_->gameObject());
  // The frame lets the destruction take effect before the lookup is tried.
  engine_->RunFrameSeconds(1.0 / 60);
  EXPECT_EQ(SoundManager::Find(engine()), nullptr);
  // The total covers the whole test: the two unset cues and the failed lookup together leave one
  // error line, and Click without a manager adds one more.
  EXPECT_EQ(ErrorLines(), 1);
  SoundManager::Click(engine());
  EXPECT_EQ(ErrorLines(), 2);
}

}  // namespace
}  // namespace sp
