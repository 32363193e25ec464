// Taps during the launch of a fresh game: whatever the player taps on the splash, and when, the
// launch ends on a consent dialog the player can see and answer, and then on the menu.
#include <gtest/gtest.h>

#include "app/runner/game_host.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"
#include "support/screen_walk.h"

namespace sp::test {
namespace {

struct Taps {
  const char* name;
  std::vector<double> retryAt;  // seconds after launch
};

class EarlyTapsTest : public ::testing::TestWithParam<Taps> {};

// Plays one launch per tap schedule, first 8 s of frames with the taps mixed in, then the answer,
// then 8 s more for the menu to load.
TEST_P(EarlyTapsTest, EndOnAnAnswerableConsentDialogThenTheMenu) {
  Log::SetEcho(false);
  RunnerOptions options;
  std::string error;
  auto host = GameHost::Create(options, error);
  ASSERT_NE(host, nullptr) << error;
  Engine& engine = host->engine();
  std::vector<double> taps = GetParam().retryAt;
  for (int frame = 0; frame < 60 * 8; ++frame) {
    const double now = frame / 60.0;
    // Looks at the front of the list alone, so the times must be in ascending order. A tap lands
    // before the first frame at or after its time: 0.02 s falls to frame 2, since frame 1 is at
    // 0.017 s. A tap is used up even when no Retry button is found.
    while (!taps.empty() && taps.front() <= now) {
      taps.erase(taps.begin());
      if (GameObject* retry = engine.FindByName("Retry"))
        if (auto* b = retry->GetComponent<Button>()) b->Click();
    }
    host->RunFrame();
  }
  GameObject* yes = engine.FindByName("Yes");
  ASSERT_NE(yes, nullptr);
  ASSERT_TRUE(yes->activeInHierarchy()) << "no consent dialog after the taps";
  // Being active is not enough, as a panel left over from the retry could lie on top; null means
  // that nothing covers the button.
  const Widget* cover = CoveredBy(engine, *yes->GetComponent<Button>());
  EXPECT_EQ(cover, nullptr) << "the consent dialog is hidden under "
                            << (cover != nullptr ? PathOf(cover->gameObject()) : "");
  yes->GetComponent<Button>()->Click();
  for (int frame = 0; frame < 60 * 8; ++frame) host->RunFrame();
  EXPECT_EQ(engine.activeSceneName(), "MainMenu");
}

// The schedules lie on both sides of 1.5 s, when the dialog comes up. The names become part of the
// test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Launch, EarlyTapsTest,
                         ::testing::Values(Taps{"NoTap", {}}, Taps{"RetryAtOnce", {0.02}},
                                           Taps{"RetryWithinHalfASecond", {0.4}},
                                           Taps{"RetryAtTheDialog", {1.5}},
                                           Taps{"RetryTwice", {0.2, 0.6}},
                                           Taps{"RetryThrice", {0.1, 0.3, 1.2}},
                                           Taps{"RetryUnderTheDialog", {2.5}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sp::test
