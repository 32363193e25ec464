/*
 * Pins the order in which the engine calls component hooks and the moment at which scene loads,
 * destruction, activation and pausing take effect. Probe components append their tag and the
 * hook's name to one shared list, and the tests compare it with the exact sequence they expect.
 * Creating, activating and destroying call some hooks at once, while Start, Update and OnDestroy
 * wait for a frame, so the tests step the engine with Frame() between the states they compare.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace sp {
namespace {

// One list for all probes, so that calls of different components are recorded in a single order.
// It outlives the fixture's engine, and SetUp clears whatever an earlier test left in it.
std::vector<std::string> g_calls;

class Probe final : public Component {
  SP_COMPONENT(Probe)

 public:
  explicit Probe(std::string tag) : tag_(std::move(tag)) {}
  void Awake() override { g_calls.push_back(tag_ + ".Awake"); }
  void OnEnable() override { g_calls.push_back(tag_ + ".OnEnable"); }
  void Start() override { g_calls.push_back(tag_ + ".Start"); }
  // Counted instead of listed, so the expected sequences do not depend on how many frames a test
  // runs.
  void Update() override { ++updates; }
  void OnDisable() override { g_calls.push_back(tag_ + ".OnDisable"); }
  void OnDestroy() override { g_calls.push_back(tag_ + ".OnDestroy"); }
  void OnApplicationPause(bool paused) override {
    g_calls.push_back(tag_ + (paused ? ".Pause" : ".Resume"));
  }
  void OnApplicationQuit() override { g_calls.push_back(tag_ + ".Quit"); }
  int updates = 0;

 private:
  std::string tag_;
};

// Keeps one instance for the whole process and removes any later copy, as the game's services
// do.
class Single final : public Component {
  SP_COMPONENT(Single)

 public:
  // A handle and not a plain pointer: it reads as none once its object is destroyed, so the test
  // in Awake does not mistake a dead instance for a live one.
  static inline Ref<Single> instance;
  void Awake() override {
    if (instance) {
      // The later copy removes its whole object and returns before it touches instance, which
      // keeps pointing at the first.
      engine().Destroy(&gameObject());
      return;
    }
    instance = this;
    gameObject().dontDestroyOnLoad = true;
  }
};

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    Log::SetEcho(false);
    Log::Clear();
  }
  void Frame() { engine.RunFrameSeconds(1.0 / 60); }
  Engine engine;
};

TEST_F(LifecycleTest, SceneLoadAwakensEverythingBeforeAnyStart) {
  engine.RegisterScene({0, "A", [](Engine& e) {
                          GameObject& a = e.CreateObject("a");
                          a.AddComponent<Probe>("a");
                          a.CreateChild("b").AddComponent<Probe>("b");
                        }});
  engine.LoadSceneNow(0);
  // The parent is awakened and enabled before its child, and Start is still missing because no
  // frame has run.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
  Frame();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable",
                                               "a.Start", "b.Start"}));
}

TEST_F(LifecycleTest, SceneLoadDestroysTheOldSceneThenBuildsTheNew) {
  engine.RegisterScene({0, "A", [](Engine& e) { e.CreateObject("a").AddComponent<Probe>("a"); }});
  engine.RegisterScene({1, "B", [](Engine& e) { e.CreateObject("b").AddComponent<Probe>("b"); }});
  engine.LoadSceneNow(0);
  Frame();
  g_calls.clear();
  // Only a request; the old scene is torn down and the new one built during the Frame() below.
  engine.LoadScene("B");
  Frame();
  // There is no b.Start here: the new scene is built at the end of the frame, so its Start calls
  // wait for the next one.
  EXPECT_EQ(g_calls,
            (std::vector<std::string>{"a.OnDisable", "a.OnDestroy", "b.Awake", "b.OnEnable"}));
  EXPECT_EQ(engine.activeSceneIndex(), 1);
  EXPECT_EQ(engine.activeSceneName(), "B");
}

TEST_F(LifecycleTest, LoadRequestedMidFrameTakesEffectAtItsEnd) {
  bool ranAfterRequest = false;
  engine.RegisterScene({0, "A", [](Engine& e) { e.CreateObject("a"); }});
  engine.RegisterScene({1, "B", [](Engine& e) { e.CreateObject("b"); }});
  engine.LoadSceneNow(0);
  // Queued input runs inside the next frame, which is how the test gets a load request in the
  // middle of one.
  engine.QueueInput([&] {
    engine.LoadScene(1);
    // The statements after the request still run in the old scene.
    ranAfterRequest = engine.FindByName("a") != nullptr && engine.activeSceneIndex() == 0;
  });
  Frame();
  EXPECT_TRUE(ranAfterRequest);
  EXPECT_EQ(engine.activeSceneIndex(), 1);
  EXPECT_EQ(engine.FindByName("a"), nullptr);
  EXPECT_NE(engine.FindByName("b"), nullptr);
}

TEST_F(LifecycleTest, UnknownSceneIsReportedAndIgnored) {
  engine.RegisterScene({0, "A", [](Engine& e) { e.CreateObject("a"); }});
  engine.LoadSceneNow(0);
  // One bad request by name and one by index; each has to leave its own error line and the scene
  // as it is.
  engine.LoadScene("Nowhere");
  engine.LoadScene(7);
  Frame();
  EXPECT_EQ(engine.activeSceneIndex(), 0);
  std::vector<std::string> errors;
  for (const LogLine& l : Log::Lines())
    if (l.level == LogLevel::Error) errors.push_back(l.text);
  ASSERT_EQ(errors.size(), 2u) << "one line for each request";
  EXPECT_NE(errors[0].find("\"Nowhere\""), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("build index 7"), std::string::npos) << errors[1];
}

TEST_F(LifecycleTest, SurvivorsKeepTheirStateAndLaterCopiesRemoveThemselves) {
  // The static handle is shared by the whole process, so it is reset in case an earlier engine
  // left something in it.
  Single::instance = nullptr;
  engine.RegisterScene({0, "A", [](Engine& e) {
                          e.CreateObject("service").AddComponent<Single>();
                          e.CreateObject("a");
                        }});
  engine.LoadSceneNow(0);
  Single* first = Single::instance.get();
  ASSERT_NE(first, nullptr);
  engine.LoadScene(0);  // reloading builds a second copy
  // The first frame carries out the reload, where the second copy awakens and asks to be
  // destroyed. The second frame gives that removal time to finish.
  Frame();
  Frame();
  EXPECT_EQ(Single::instance.get(), first);
  EXPECT_EQ(engine.FindObjectsOfType<Single>(true).size(), 1u);
  EXPECT_NE(engine.FindByName("a"), nullptr);
}

TEST_F(LifecycleTest, ActivationRunsHooksAndStartOnlyOnce) {
  GameObject& root = engine.CreateObject("root");
  GameObject& child = root.CreateChild("child");
  root.SetActive(false);
  // Added while the parent is inactive, so Awake is put off until the object first becomes active.
  auto& probe = child.AddComponent<Probe>("c");
  EXPECT_TRUE(g_calls.empty()) << "no hooks on an inactive object";
  root.SetActive(true);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
  Frame();
  root.SetActive(false);
  root.SetActive(true);
  Frame();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"c.Awake", "c.OnEnable", "c.Start", "c.OnDisable",
                                               "c.OnEnable"}));
  // One for each of the two frames; switching off and on between them adds OnDisable and OnEnable
  // but no second Start.
  EXPECT_EQ(probe.updates, 2);
  // A child deactivated on its own stays inactive when the parent comes back.
  child.SetActive(false);
  root.SetActive(false);
  root.SetActive(true);
  EXPECT_FALSE(child.activeInHierarchy());
}

TEST_F(LifecycleTest, DisabledComponentGetsNoUpdate) {
  auto& p = engine.CreateObject("o").AddComponent<Probe>("p");
  Frame();
  p.SetEnabled(false);
  Frame();
  Frame();
  // The single frame before SetEnabled(false) counts; the two after it do not.
  EXPECT_EQ(p.updates, 1);
}

TEST_F(LifecycleTest, HandleToDestroyedObjectReadsNoneAtOnce) {
  GameObject& o = engine.CreateObject("o");
  auto& p = o.AddComponent<Probe>("p");
  Ref<GameObject> objRef(&o);
  Ref<Probe> compRef(&p);
  engine.Destroy(&o);
  EXPECT_FALSE(objRef);
  EXPECT_EQ(compRef.get(), nullptr);
  SetActive(objRef, true);  // a no-op, not a crash
  // Destroy disables at once and leaves OnDestroy to the next frame, although the handles already
  // read as none.
  EXPECT_EQ(g_calls.back(), "p.OnDisable");
  Frame();
  EXPECT_EQ(g_calls.back(), "p.OnDestroy");
  EXPECT_EQ(engine.FindByName("o"), nullptr);
}

TEST_F(LifecycleTest, DestroyDuringUpdateIsSafe) {
  // A component that destroys another object (and itself) while the engine walks the list.
  struct Killer final : Component {
    const char* ClassName() const override { return "Killer"; }
    Ref<GameObject> victim;
    void Update() override {
      engine().Destroy(victim.get());
      engine().Destroy(&gameObject());
    }
  };
  GameObject& v = engine.CreateObject("victim");
  auto& vp = v.AddComponent<Probe>("v");
  engine.CreateObject("killer").AddComponent<Killer>().victim = &v;
  // Taken before the frames run, because vp must not be used once its object is gone.
  Ref<Probe> vpRef(&vp);
  Frame();
  Frame();
  EXPECT_FALSE(vpRef);
  EXPECT_EQ(engine.roots().size(), 0u);
}

TEST_F(LifecycleTest, PauseResumeAndQuitReachLiveComponents) {
  engine.CreateObject("o").AddComponent<Probe>("p");
  GameObject& off = engine.CreateObject("off");
  off.AddComponent<Probe>("q");
  off.SetActive(false);
  // Drops the calls made by creating and deactivating, leaving only those caused by pause and
  // quit.
  g_calls.clear();
  engine.SetApplicationPaused(true);
  engine.SetApplicationPaused(true);  // already paused: nothing new
  engine.SetApplicationPaused(false);
  engine.Quit();
  engine.Quit();
  // The inactive "q" hears nothing, and the repeated pause and quit add no second call.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"p.Pause", "p.Resume", "p.Quit"}));
}

TEST_F(LifecycleTest, TemplatesBuildFreshTreesAndAwakenAfterTheBuild) {
  // The hooks wait until this function returns, so a template can finish setting up its object
  // before Awake sees it.
  Prefab car{"Car", [](GameObject& root) {
               root.tag = "Player";
               root.AddComponent<Probe>("car");
               // Awake has not run yet while the template builds.
               g_calls.push_back("built");
             }};
  GameObject& a = engine.Instantiate(car, {1, 2, 3}, Quat::Euler(0, 90, 0));
  GameObject& b = engine.Instantiate(car, {0, 0, 0}, {});
  EXPECT_NE(&a, &b);
  EXPECT_EQ(a.transform().position(), (Vec3{1, 2, 3}));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"built", "car.Awake", "car.OnEnable", "built",
                                               "car.Awake", "car.OnEnable"}));
}

TEST_F(LifecycleTest, FindersSeeOnlyLiveActiveObjects) {
  GameObject& root = engine.CreateObject("root");
  GameObject& mid = root.CreateChild("mid");
  mid.CreateChild("leaf").AddComponent<Probe>("leaf");
  EXPECT_NE(engine.FindObjectOfType<Probe>(), nullptr);
  EXPECT_EQ(engine.FindByPath("/root/mid/leaf")->name(), "leaf");
  EXPECT_EQ(engine.FindByPath("/root/leaf"), nullptr);
  // The probe sits on the leaf itself, so the search has to begin with the object it is called on
  // and not with its parent.
  EXPECT_EQ(mid.child(0)->GetComponentInParent<Probe>()->ClassName(), std::string("Probe"));
  mid.SetActive(false);
  // Leaf's own flag is untouched; its inactive parent alone hides it from the search by type.
  EXPECT_EQ(engine.FindObjectOfType<Probe>(), nullptr);
  EXPECT_NE(engine.FindByName("leaf"), nullptr) << "names find inactive objects too";
}

TEST_F(LifecycleTest, WorldTransformsFollowParents) {
  GameObject& root = engine.CreateObject("root");
  root.transform().SetLocalPosition({10, 0, 0});
  root.transform().SetLocalRotation(Quat::Euler(0, 90, 0));
  GameObject& child = root.CreateChild("child");
  child.transform().SetLocalPosition({0, 0, 1});
  Vec3 p = child.transform().position();
  // The quarter turn about y takes the child's local (0, 0, 1) to (1, 0, 0), and adding the
  // parent's (10, 0, 0) gives x = 11, z = 0.
  EXPECT_NEAR(p.x, 11, 1e-5);
  EXPECT_NEAR(p.z, 0, 1e-5);
  // Takes a world position, so the parent's offset and turn have to be undone to find the local
  // one.
  child.transform().SetPosition({0, 0, 0});
  EXPECT_NEAR(child.transform().position().x, 0, 1e-5);
  child.transform().LookAt({0, 0, 5});
  Vec3 f = child.transform().forward();
  // Seen from the world origin, (0, 0, 5) lies along +z, whatever the parent's rotation.
  EXPECT_NEAR(f.z, 1, 1e-5);
}

}  // namespace
}  // namespace sp
