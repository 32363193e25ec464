// The rating prompt of the real completion panel: it can be closed, it leaves the panel's buttons
// free, and its stars show the rating it reports.
#include <gtest/gtest.h>

#include "app/runner/game_host.h"
#include "gameplay/game_manager.h"
#include "platform/analytics/custom_analytics_service.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"
#include "support/screen_walk.h"

namespace sp::test {
namespace {

class RatingPromptTest : public ::testing::Test {
 protected:
  // Completes the level by a direct call instead of driving to the finish, then runs five seconds
  // so the completion panel is up before a test begins. A failed ASSERT here keeps the test body
  // from running.
  void SetUp() override {
    host = LaunchGame(2);
    ASSERT_NE(host, nullptr);
    Run(1);
    engine().FindObjectOfType<GameManager>()->LevelComplete();
    Run(5);
    ASSERT_TRUE(Object("LevelCompletePanel").activeInHierarchy());
  }
  Engine& engine() { return host->engine(); }
  void Run(double seconds) { RunFor(*host, seconds); }
  GameObject& Object(const char* name) {
    GameObject* o = engine().FindByName(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }
  // The ASSERT leaves only this helper, so a test carries on after a tap that failed.
  void Tap(const char* name) {
    Button* b = Object(name).GetComponent<Button>();
    ASSERT_TRUE(b->Click()) << name << " is not on screen";
  }
  std::vector<std::string> Stars() {
    std::vector<std::string> out;
    for (int i = 1; i <= 5; ++i)
      out.push_back(Object(("RateStar" + std::to_string(i)).c_str()).GetComponent<Image>()->sprite);
    return out;
  }
  std::unique_ptr<GameHost> host;
};

TEST_F(RatingPromptTest, OpensClearOfThePanelsButtonsAndCloses) {
  Tap("RateButton");
  GameObject& prompt = Object("RatePanel");
  ASSERT_TRUE(prompt.activeInHierarchy());
  const Rect area = prompt.GetComponent<Widget>()->ScreenRect();
  for (const char* name : {"NextButton", "RestartButton", "MenuButton", "RateButton"}) {
    const Rect b = Object(name).GetComponent<Widget>()->ScreenRect();
    // Two rectangles overlap only if they do so on both axes. The comparisons are strict, so
    // shared edges pass: a prompt ending at x = 100 does not cover a button starting at 100.
    const bool overlap =
        area.x < b.x + b.w && b.x < area.x + area.w && area.y < b.y + b.h && b.y < area.y + area.h;
    EXPECT_FALSE(overlap) << "the prompt covers " << name;
  }
  Tap("CloseRateButton");
  EXPECT_FALSE(prompt.activeInHierarchy());
  // Escape closes it too, before it leaves the panel.
  Tap("RateButton");
  // One press must close the prompt alone; the completion panel beneath stays active.
  EXPECT_TRUE(PressKey(engine(), KeyRole::Back));
  EXPECT_FALSE(prompt.activeInHierarchy());
  EXPECT_TRUE(Object("LevelCompletePanel").activeInHierarchy());
}

TEST_F(RatingPromptTest, StarsShowTheRatingReportedAndOpenFull) {
  const std::vector<std::string> full(5, "star_full");
  Tap("RateButton");
  EXPECT_EQ(Stars(), full);
  // A tap fills the stars up to and including the tapped one, here two full and three empty.
  Tap("RateStar2");
  EXPECT_EQ(Stars(), (std::vector<std::string>{"star_full", "star_full", "star_empty", "star_empty",
                                               "star_empty"}));
  Tap("RateStar5");
  EXPECT_EQ(Stars(), full) << "a five-star tap shows five stars";
  Run(1);
  const auto& sent = CustomAnalyticsService::Of(engine()).log().events();
  // Guards the indexing below: with fewer than two events, size() - 2 would wrap around. Counting
  // from the end ignores whatever was logged before the taps, and the later tap, five stars, comes
  // last.
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[sent.size() - 1].name, "rated stars = 5");
  EXPECT_EQ(sent[sent.size() - 2].name, "rated stars = 2");

  // Opened again, the prompt starts afresh.
  EXPECT_FALSE(Object("RatePanel").activeInHierarchy());
  Tap("RateButton");
  EXPECT_EQ(Stars(), full);
}

}  // namespace
}  // namespace sp::test
