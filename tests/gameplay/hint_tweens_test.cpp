/*
 * Switches a hint object on and off and watches the open state of the two PanelTweens it drives.
 * The fixture wires the hint while it is inactive, because activation toggles both tweens at once
 * and needs the references and WaitTime already set. Tests then step the engine in fixed frames.
 */
#include "gameplay/hint_tweens.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/tween/panel_tween.h"

namespace sp {
namespace {

class HintTweensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    engine_ = std::make_unique<Engine>();
    hint_ = &engine_->CreateObject("Hint");
    hint_->SetActive(false);
    tweens_ = &hint_->AddComponent<HIntTweens>();
    GameObject& hand = hint_->CreateChild("Hand");
    GameObject& ripple = hint_->CreateChild("Ripple");
    hand_ = &hand.AddComponent<PanelTween>();
    ripple_ = &ripple.AddComponent<PanelTween>();
    hand_->endOfClose = PanelTween::EndOfClose::Nothing;
    ripple_->endOfClose = PanelTween::EndOfClose::Nothing;
    tweens_->hand = &hand;
    tweens_->Ripple = &ripple;
    tweens_->WaitTime = 1.0f;
  }
  void Seconds(double s) {
    // Adding 0.5 rounds to the nearest frame despite floating-point error: 0.95 gives 57 frames
    // and 0.05 gives 3, together the 60 of one WaitTime.
    for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) engine_->RunFrameSeconds(1.0 / 60);
  }

  std::unique_ptr<Engine> engine_;
  GameObject* hint_ = nullptr;
  HIntTweens* tweens_ = nullptr;
  PanelTween* hand_ = nullptr;
  PanelTween* ripple_ = nullptr;
};

TEST_F(HintTweensTest, TogglesAtOnceThenEveryPeriodOfGameTime) {
  hint_->SetActive(true);
  EXPECT_TRUE(hand_->isOpen());
  EXPECT_TRUE(ripple_->isOpen());
  Seconds(0.95);
  EXPECT_TRUE(hand_->isOpen());
  Seconds(0.05);
  EXPECT_FALSE(hand_->isOpen());
  EXPECT_FALSE(ripple_->isOpen());
  engine_->timeScale = 0;
  Seconds(3.0);
  EXPECT_FALSE(hand_->isOpen());
  engine_->timeScale = 1;
  Seconds(1.0);
  EXPECT_TRUE(hand_->isOpen());
}

TEST_F(HintTweensTest, HiddenHintStopsAnimating) {
  hint_->SetActive(true);
  hint_->SetActive(false);
  const bool state = hand_->isOpen();
  Seconds(3.0);
  EXPECT_EQ(hand_->isOpen(), state);
  // Switching on toggles at once, so the state must now differ from the one held while hidden.
  hint_->SetActive(true);
  EXPECT_NE(hand_->isOpen(), state);
}

}  // namespace
}  // namespace sp
