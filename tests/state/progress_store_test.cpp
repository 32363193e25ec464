/*
 * Exercises the store's integer and text entries: key names, fallbacks, deletion, and addition at
 * the top of the 32-bit range. A new ProgressStore is built for each call, so a value passes from
 * one line to the next through the engine, which the fixture replaces for every test.
 */
#include "state/progress_store.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace sp {
namespace {

class ProgressStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    engine_ = std::make_unique<Engine>();
  }
  void TearDown() override { engine_.reset(); }
  Engine& engine() { return *engine_; }
  std::unique_ptr<Engine> engine_;
};

TEST_F(ProgressStoreTest, NumberedKeysArePlainDecimal) {
  EXPECT_EQ(keys::StarLevel(1), "StarLevel1");
  EXPECT_EQ(keys::StarLevel(18), "StarLevel18");
  EXPECT_EQ(keys::Day(3), "Day3");
}

TEST_F(ProgressStoreTest, AbsentEntriesReadTheirFallback) {
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kCoins, 0), 0);
  EXPECT_EQ(ProgressStore(engine()).ReadText(keys::kBought, ""), "");
  EXPECT_FALSE(ProgressStore(engine()).HasEntry(keys::kSteerType));
  ProgressStore(engine()).WriteText(keys::kSteerType, "Steerwheels");
  EXPECT_TRUE(ProgressStore(engine()).HasEntry(keys::kSteerType));
  ProgressStore(engine()).DeleteEntry(keys::kSteerType);
  // Reading back "none" shows that the entry is gone, not merely emptied.
  EXPECT_EQ(ProgressStore(engine()).ReadText(keys::kSteerType, "none"), "none");
}

struct AddCase {
  std::int32_t stored;
  std::int32_t amount;
  std::int32_t expected;
};

TEST_F(ProgressStoreTest, AddingReadsAndWritesInOneStepAndNeverWraps) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const AddCase cases[] = {
      {0, 1000, 1000},
      {2500, 1000, 3500},
      {kMax - 10, 1000, kMax},  // an edited balance near the limit stays the largest balance
      {kMax, 1000, kMax},
  };
  // Each row overwrites the balance first, so rows do not build on one another. In the third,
  // 2147483637 + 1000 would pass 2147483647, so the sum stops there, both in the returned value
  // and in the stored one.
  for (const AddCase& c : cases) {
    ProgressStore(engine()).WriteInt(keys::kCoins, c.stored);
    EXPECT_EQ(ProgressStore(engine()).AddInt(keys::kCoins, c.amount), c.expected) << c.stored;
    EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kCoins, 0), c.expected) << c.stored;
  }
  ProgressStore(engine()).DeleteEntry(keys::kCoins);
  // A deleted entry counts as 0 when added to.
  EXPECT_EQ(ProgressStore(engine()).AddInt(keys::kCoins, 1000), 1000);
}

}  // namespace
}  // namespace sp
