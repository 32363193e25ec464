/*
 * Follows two toasts on the engine's clock: the second is shown at 1.0 s, is still current at 2.9
 * s and gone at 3.1 s, while the list of shown toasts keeps both.
 */
#include "platform/ads/toast.h"

#include <gtest/gtest.h>

#include "platform/engine/log.h"

namespace sp {
namespace {

TEST(Toast, ShowsTheLatestMessageForTwoSecondsAndKeepsEveryOne) {
  Log::SetEcho(false);
  Engine engine;
  Toast& toast = Toast::Of(engine);
  EXPECT_EQ(toast.Current(), nullptr);
  toast.Show("first");
  engine.RunFrameSeconds(1.0);
  toast.Show("second");
  ASSERT_NE(toast.Current(), nullptr);
  EXPECT_EQ(toast.Current()->text, "second");
  engine.RunFrameSeconds(1.9);
  EXPECT_NE(toast.Current(), nullptr);
  engine.RunFrameSeconds(0.2);
  EXPECT_EQ(toast.Current(), nullptr);
  ASSERT_EQ(toast.shown().size(), 2u);
  EXPECT_DOUBLE_EQ(toast.shown()[1].time, 1.0);
}

}  // namespace
}  // namespace sp
