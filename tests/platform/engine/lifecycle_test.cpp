#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace sp {
namespace {

std::vector<std::string> g_calls;

class Probe final : public Component {
  SP_COMPONENT(Probe)

 public:
  explicit Probe(std::string tag) : tag_(std::move(tag)) {}
  void Awake() override { g_calls.push_back(tag_ + ".Awake"); }
  void OnEnable() override { g_calls.push_back(tag_ + ".OnEnable"); }
  void Start() override { g_calls.push_back(tag_ + ".Start"); }
  void Update() override { ++updates; }
  void OnDisable() override { g_calls.push_back(tag_ + ".OnDisable"); }
  void OnDestroy() override { g_calls.push_back(tag_ + ".OnDestroy"); }
  int updates = 0;

 private:
  std::string tag_;
};

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    Log::SetEcho(false);
  }
  Engine engine;
};

TEST_F(LifecycleTest, SceneLoadAwakensEverythingBeforeAnyStart) {
  engine.RegisterScene({0, "A", [](Engine& e) {
                          GameObject& a = e.CreateObject("a");
                          a.AddComponent<Probe>("a");
                          a.CreateChild("b").AddComponent<Probe>("b");
                        }});
  engine.LoadSceneNow(0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
  engine.RunFrameSeconds(1.0 / 60);
  EXPECT_EQ(g_calls.size(), 6u);
  EXPECT_EQ(g_calls[4], "a.Start");
  EXPECT_EQ(g_calls[5], "b.Start");
}

TEST_F(LifecycleTest, LoadRequestedMidFrameTakesEffectAtItsEnd) {
  int builtB = 0;
  engine.RegisterScene({0, "A", [](Engine& e) { e.CreateObject("a").AddComponent<Probe>("a"); }});
  engine.RegisterScene({1, "B", [&](Engine& e) {
                          ++builtB;
                          e.CreateObject("b");
                        }});
  engine.LoadSceneNow(0);
  engine.RunFrameSeconds(1.0 / 60);
  engine.LoadScene("B");
  EXPECT_EQ(engine.activeSceneIndex(), 0);
  EXPECT_NE(engine.FindByName("a"), nullptr);
  engine.RunFrameSeconds(1.0 / 60);
  EXPECT_EQ(builtB, 1);
  EXPECT_EQ(engine.activeSceneIndex(), 1);
  EXPECT_EQ(engine.FindByName("a"), nullptr);
  EXPECT_EQ(g_calls.back(), "a.OnDestroy");
}

}  // namespace
}  // namespace sp
