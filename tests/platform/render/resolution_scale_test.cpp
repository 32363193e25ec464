#include "platform/render/resolution_scale.h"

#include <gtest/gtest.h>

namespace sp::render {
namespace {

constexpr double kBudget = ResolutionScale::kBudgetMs;

// Feeds `frames` drawn frames of `ms` each that showed the 3D picture.
void Feed(ResolutionScale& r, int frames, double ms) {
  for (int i = 0; i < frames; ++i) r.AddFrame(ms, true);
}

TEST(ResolutionScale, TheFirstSecondsOfThe3DPictureChooseTheQuality) {
  const struct {
    double ms;
    Quality expected;
    float scale;
  } cases[] = {
      {0.3 * kBudget, Quality::High, 1.0f},
      {0.8 * kBudget, Quality::Medium, 0.8f},
      {1.5 * kBudget, Quality::Low, 0.6f},
  };
  for (const auto& c : cases) {
    ResolutionScale r(std::nullopt);
    // Screens without the 3D picture (the splash) say nothing about its cost.
    for (int i = 0; i < 500; ++i) r.AddFrame(100, false);
    EXPECT_FALSE(r.chosen());
    // The first frames compile shaders and are left out, however slow.
    Feed(r, ResolutionScale::kWarmUpFrames, 500);
    Feed(r, ResolutionScale::kChoiceFrames - 1, c.ms);
    EXPECT_FALSE(r.chosen());
    EXPECT_EQ(r.scale(), 1.0f) << "full size while timing";
    Feed(r, 1, c.ms);
    ASSERT_TRUE(r.chosen()) << c.ms;
    EXPECT_EQ(r.quality(), c.expected) << c.ms;
    EXPECT_EQ(r.scale(), c.scale) << c.ms;
  }
}

TEST(ResolutionScale, SlowFramesLowerTheScaleToTheSmallestAndSpareTimeBringsItBack) {
  ResolutionScale r(Quality::High);
  EXPECT_TRUE(r.chosen());
  float last = r.scale();
  for (int i = 0; i < 10; ++i) {
    Feed(r, ResolutionScale::kFramesPerJudgement, 2 * kBudget);
    EXPECT_LE(r.scale(), last);
    last = r.scale();
  }
  EXPECT_EQ(r.scale(), 0.5f) << "never below the smallest step";
  // Frames with plenty of time to spare climb back, one step at a time, to the quality's top.
  Feed(r, 40 * ResolutionScale::kFramesPerJudgement, 0.2 * kBudget);
  EXPECT_EQ(r.scale(), 1.0f);
  // Frames that fit but leave little spare keep the scale where it is.
  Feed(r, ResolutionScale::kFramesPerJudgement, 2 * kBudget);
  const float held = r.scale();
  Feed(r, 20 * ResolutionScale::kFramesPerJudgement, 0.5 * kBudget);
  EXPECT_EQ(r.scale(), held);
}

TEST(ResolutionScale, AFewSlowFramesInARunAreEnoughToStepDown) {
  ResolutionScale r(Quality::Medium);
  for (int i = 0; i < ResolutionScale::kFramesPerJudgement; ++i)
    r.AddFrame(i % 5 == 0 ? 1.5 * kBudget : 0.3 * kBudget, true);
  EXPECT_LT(r.scale(), 0.8f) << "one frame in five over the budget";
}

TEST(ResolutionScale, AStepUpThatIsTooSlowWaitsLongerBeforeTheNextTry) {
  ResolutionScale r(Quality::High);
  Feed(r, ResolutionScale::kFramesPerJudgement, 2 * kBudget);
  ASSERT_LT(r.scale(), 1.0f);
  // Alternating: fast at the smaller scale, slow again after each step up.
  int rises = 0;
  for (int judgement = 0; judgement < 60; ++judgement) {
    const bool small = r.scale() < 1.0f;
    Feed(r, ResolutionScale::kFramesPerJudgement, small ? 0.2 * kBudget : 2 * kBudget);
    if (small && r.scale() == 1.0f) ++rises;
  }
  EXPECT_GE(rises, 1);
  EXPECT_LE(rises, 5) << "the wait doubles after each failed step up";
}

TEST(ResolutionScale, AFixedQualityNeverMovesAndNamesReadBack) {
  ResolutionScale r(Quality::Low, false);
  Feed(r, 10 * ResolutionScale::kFramesPerJudgement, 3 * kBudget);
  EXPECT_EQ(r.scale(), 0.6f);
  ResolutionScale picture(std::nullopt, false);
  Feed(picture, 500, 3 * kBudget);
  EXPECT_EQ(picture.scale(), 1.0f);
  for (Quality q : {Quality::Low, Quality::Medium, Quality::High})
    EXPECT_EQ(ParseQuality(QualityName(q)), q);
  EXPECT_EQ(ParseQuality("ultra"), std::nullopt);
}

}  // namespace
}  // namespace sp::render
