/*
 * Checks the star rating prompt: a tap repaints the five stars at once, and half a second of game
 * time later a follow-up opens, the panel closes and the rating is logged. The fixture builds a
 * small panel by hand in a bare engine, without loading a scene. Tests tap through starClicked(),
 * step frames, then read the sprites, the active objects and the analytics log.
 */
#include "gameplay/stars_panel.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/analytics/custom_analytics_service.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace sp {
namespace {

class StarsPanelTest : public ::testing::Test {
 protected:
  // The prompt sits under the panel, so closing the panel hides both. The two follow-up objects
  // start inactive, so a test that finds one active knows the tap opened it.
  void SetUp() override {
    Log::SetEcho(false);
    engine_ = std::make_unique<Engine>();
    GameObject& panel = engine_->CreateObject("RatePanel");
    panel_ = &panel;
    GameObject& prompt = panel.CreateChild("RatePrompt");
    stars_ = &prompt.AddComponent<StarsPanel>();
    stars_->starEmptyImage = "star_empty";
    for (int i = 0; i < 5; ++i) {
      Image& img = prompt.CreateChild("Star" + std::to_string(i + 1)).AddComponent<Image>();
      img.sprite = "star_full";
      stars_->totalStars.emplace_back(&img);
    }
    GameObject& high = engine_->CreateObject("Thanks");
    high.SetActive(false);
    GameObject& low = engine_->CreateObject("Improve");
    low.SetActive(false);
    stars_->feedBack = &high;
    stars_->valuableFeedBack = &low;
  }

  std::vector<std::string> Sprites() const {
    std::vector<std::string> out;
    for (auto& s : stars_->totalStars) out.push_back(s->sprite);
    return out;
  }
  std::vector<std::string> Events() const {
    std::vector<std::string> out;
    for (auto& e : CustomAnalyticsService::Of(*engine_).log().events()) out.push_back(e.name);
    return out;
  }
  void Seconds(double s) {
    for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) engine_->RunFrameSeconds(1.0 / 60);
  }
  bool Active(const char* name) const { return engine_->FindByName(name)->activeSelf(); }

  std::unique_ptr<Engine> engine_;
  GameObject* panel_ = nullptr;
  StarsPanel* stars_ = nullptr;
};

// These have to match the sprite names given in SetUp().
constexpr const char* F = "star_full";
constexpr const char* E = "star_empty";

// The tapped star counts from 0 and the logged rating from 1, so star 3 logs 4. Ratings of 4 and 5
// open the high follow-up, lower ones the other.
struct TapCase {
  int star;
  std::vector<std::string> sprites;
  bool high;
  const char* event;
};

TEST_F(StarsPanelTest, TapEmptiesTheStarsAboveAndOpensItsFollowUp) {
  const TapCase cases[] = {
      {3, {F, F, F, F, E}, true, "rated stars = 4"},
      {2, {F, F, F, E, E}, false, "rated stars = 3"},
      {4, {F, F, F, F, F}, true, "rated stars = 5"},
      {0, {F, E, E, E, E}, false, "rated stars = 1"},
  };
  for (const TapCase& c : cases) {
    // A tap closes the panel and leaves a log entry, so each case needs a new engine. SetUp() also
    // refills the raw pointers, which the reset leaves dangling.
    engine_.reset();
    SetUp();
    stars_->starClicked(c.star);
    EXPECT_EQ(Sprites(), c.sprites) << c.star;
    // 0.45 s is 27 frames and the 0.05 s below is 3 more, so the follow-up has to come by frame 30
    // and not by frame 27.
    Seconds(0.45);
    EXPECT_TRUE(panel_->activeSelf());
    EXPECT_TRUE(Events().empty());
    Seconds(0.05);
    EXPECT_EQ(Active("Thanks"), c.high) << c.star;
    EXPECT_EQ(Active("Improve"), !c.high) << c.star;
    EXPECT_FALSE(panel_->activeSelf());
    EXPECT_EQ(Events(), std::vector<std::string>{c.event});
  }
}

// The first sequence ends 0.5 s after its tap and closes the panel, yet the second, started 0.2 s
// later, still ends at 0.7 s. Ratings of 2 and 5 therefore open one follow-up each.
TEST_F(StarsPanelTest, TwoQuickTapsRunTwoSequences) {
  stars_->starClicked(1);
  Seconds(0.2);
  stars_->starClicked(4);
  EXPECT_EQ(Sprites(), (std::vector<std::string>{F, F, F, F, F}))
      << "the stars show what is reported";
  Seconds(0.5);
  EXPECT_TRUE(Active("Thanks"));
  EXPECT_TRUE(Active("Improve"));
  EXPECT_EQ(Events(), (std::vector<std::string>{"rated stars = 2", "rated stars = 5"}));
}

// Two seconds is four times the normal wait, so a delay counted in real time would have ended.
TEST_F(StarsPanelTest, FollowUpWaitsWhileTimeIsStopped) {
  engine_->timeScale = 0;
  stars_->starClicked(4);
  Seconds(2.0);
  EXPECT_FALSE(Active("Thanks"));
  engine_->timeScale = 1;
  Seconds(0.5);
  EXPECT_TRUE(Active("Thanks"));
}

}  // namespace
}  // namespace sp
