/*
 * Checks typed reads from the preference store, the single commit of a frame's writes, and which
 * addresses OpenURL accepts.
 */
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace sp {
namespace {

TEST(PreferencesStore, WrongTypeReadsAsFallback) {
  PreferencesStore store(std::make_unique<MemoryPrefsBackend>());
  store.SetInt("n", 5);
  store.SetString("s", "x");
  // The stored 5 is not turned into "5": a read of the other type gets the caller's fallback, just
  // as a missing key does.
  EXPECT_EQ(store.GetString("n", "fb"), "fb");
  EXPECT_EQ(store.GetInt("s", -1), -1);
  EXPECT_EQ(store.GetInt("missing", 7), 7);
  EXPECT_TRUE(store.HasKey("n"));
  store.DeleteKey("n");
  EXPECT_FALSE(store.HasKey("n"));
  EXPECT_EQ(store.GetInt("n", 0), 0);
}

TEST(PreferencesStore, WritesOfOneFrameReachTheBackendTogether) {
  auto backend = std::make_unique<MemoryPrefsBackend>();
  // Taken before the move, since the engine owns the backend afterwards; valid for as long as the
  // engine lives.
  MemoryPrefsBackend* raw = backend.get();
  Log::SetEcho(false);
  Engine engine(Engine::Options{std::move(backend)});
  engine.QueueInput([&engine] {
    engine.prefs().SetInt("Coins", 1000);
    engine.prefs().SetInt("UnlockLevels", 1);
    // Not on disk yet: the frame is still running.
    EXPECT_TRUE(dynamic_cast<MemoryPrefsBackend&>(engine.prefs().backend()).committed().empty());
  });
  engine.RunFrameSeconds(1.0 / 60);
  EXPECT_EQ(raw->commitCount(), 1);
  EXPECT_EQ(raw->committed().size(), 2u);
  engine.RunFrameSeconds(1.0 / 60);
  EXPECT_EQ(raw->commitCount(), 1) << "a frame without writes commits nothing";
}

TEST(WebLinks, OnlyHttpAndHttpsAddressesOpen) {
  struct Case {
    const char* url;
    bool ok;
  };
  const Case cases[] = {
      {"https://stuntpark.example/privacy", true},
      {"HTTP://stuntpark.example", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"https://a.example/ ; rm -rf /", false},
      {"https://a.example/\n", false},
      {"-https://a.example", false},
      {"", false},
  };
  Log::SetEcho(false);
  Engine engine;
  for (const Case& c : cases) {
    EXPECT_EQ(engine.OpenURL(c.url), c.ok) << c.url;
  }
  // One for each of the two accepted addresses; refused ones are not recorded.
  EXPECT_EQ(engine.openedLinks.size(), 2u);
}

}  // namespace
}  // namespace sp
