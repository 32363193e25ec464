// A full-screen ad over the real gameplay scene: the game is paused under it as a phone's system
// pauses a game, and nothing the player does reaches it.
#include <gtest/gtest.h>

#include "app/runner/game_host.h"
#include "gameplay/game_manager.h"
#include "platform/ads/ad_network.h"
#include "platform/engine/log.h"
#include "platform/vehicle/vehicle_touch_controls.h"
#include "services/ads_manager.h"

namespace sp::test {
namespace {

class PauseRecorder final : public Component {
  SP_COMPONENT(PauseRecorder)

 public:
  void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
  std::vector<bool> pauses;
};

struct Case {
  const char* name;
  bool rewarded;
};

class FullScreenAdTest : public ::testing::TestWithParam<Case> {};

TEST_P(FullScreenAdTest, TheGameStandsStillAndTakesNoInputUntilTheAdCloses) {
  Log::SetEcho(false);
  RunnerOptions options;
  options.scene = 2;
  options.adCapSeconds = 0;
  std::string error;
  auto host = GameHost::Create(options, error);
  ASSERT_NE(host, nullptr) << error;
  Engine& engine = host->engine();
  AdNetwork& net = AdNetwork::Of(engine);
  net.settings.interstitialAutoCloseSeconds = 21;
  net.settings.rewardedLengthSeconds = 21;
  engine.prefs().SetInt("setConsent", 1);
  // The splash makes the ad service; a run that starts in the gameplay scene makes its own.
  engine.CreateObject("AdsManager").AddComponent<AdsManager>();
  for (int i = 0; i < 180; ++i) host->RunFrame();  // the network is up and has both ads
  ASSERT_TRUE(net.interstitialLoaded() && net.rewardedVideoLoaded());
  auto& recorder = engine.CreateObject("Recorder").AddComponent<PauseRecorder>();
  GameManager* gm = engine.FindObjectOfType<GameManager>();
  ASSERT_NE(gm, nullptr);
  GameObject* car = gm->CurrentCar.get();
  ASSERT_NE(car, nullptr);

  // The player holds the gas; the ad comes up.
  engine.deviceInput.throttle = 1;
  host->RunFrame();
  const double clock = engine.timeSinceLevelLoad();
  const double real = engine.unscaledTime();
  const Vec3 where = car->transform().position();
  if (GetParam().rewarded)
    AdsManager::Get(engine)->CallRewardedAd(nullptr);
  else
    AdsManager::Get(engine)->SHOW_INTERTITIAL(AdPlacement::OnPause);
  ASSERT_TRUE(net.onScreen().has_value());
  EXPECT_EQ(recorder.pauses, std::vector<bool>{true});
  bool tapped = false;
  for (int i = 0; i < 60 * 10; ++i) {
    engine.QueueInput([&tapped] { tapped = true; });
    host->RunFrame();
  }
  EXPECT_EQ(engine.timeSinceLevelLoad(), clock) << "the run's clock ran under the ad";
  EXPECT_EQ(engine.unscaledTime(), real) << "the game's real time ran under the ad";
  EXPECT_EQ(car->transform().position(), where) << "the car drove under the ad";
  EXPECT_FALSE(tapped) << "a tap under the ad reached the game";
  ASSERT_TRUE(net.onScreen().has_value()) << "the ad's own timer runs on the host's clock";
  EXPECT_NEAR(*net.onScreen()->timeLeft, 11, 0.05);

  // Closed, the game resumes where it stood, and the player's next tap reaches it.
  net.Close();
  EXPECT_EQ(recorder.pauses, (std::vector<bool>{true, false}));
  engine.QueueInput([&tapped] { tapped = true; });
  host->RunFrame();
  EXPECT_TRUE(tapped);
  EXPECT_GT(engine.timeSinceLevelLoad(), clock);
  EXPECT_LT(engine.timeSinceLevelLoad(), clock + 0.1);
  engine.deviceInput = {};
}

INSTANTIATE_TEST_SUITE_P(Ads, FullScreenAdTest,
                         ::testing::Values(Case{"Interstitial", false},
                                           Case{"RewardedVideo", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sp::test
