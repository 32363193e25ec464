// The menu scene ("MainMenu"): the showroom world and its camera rig, the sound objects, and the
// menu's screens and panels, wired to the menu controller.
//
// Objects the tools and tests look for carry names starting with '#'.
#include <functional>
#include <string>

#include "content/cars.h"
#include "content/catalogue.h"
#include "content/daily_rewards_content.h"
#include "content/menu_scene_ui.h"
#include "content/scenes.h"
#include "content/ui_builder.h"
#include "content/web_links.h"
#include "menu/close_splash.h"
#include "menu/main_menu_controller.h"
#include "menu/play_ui_anim.h"
#include "platform/engine/animator.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/camera.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/tween/panel_tween.h"
#include "platform/vehicle/vehicle_camera.h"
#include "state/sound_manager.h"

namespace sp {
namespace {

// Where the camera looks during the main-menu drift and the fly back.
constexpr Vec3 kPivot{0, 0.8f, 0};
// The drift's first key: the main-menu viewpoint the fly back returns to.
constexpr Vec3 kMenuView{0, 2.6f, -10};
// The showroom viewpoint, closer to the car.
constexpr Vec3 kShowroomView{0, 2.0f, -6.5f};

Quat LookAtPivot(Vec3 from) { return Quat::LookRotation(kPivot - from); }

MeshRenderer& AddShape(GameObject& o, MeshRenderer::Shape shape, Vec3 size, Material material) {
  auto& r = o.AddComponent<MeshRenderer>();
  r.shape = shape;
  r.size = size;
  r.material = std::move(material);
  return r;
}

void BuildSound(Engine& engine) {
  GameObject& root = engine.CreateObject("SoundManager");
  auto& sound = root.AddComponent<SoundManager>();
  auto source = [&](const char* name, const char* clip, bool loop) -> GameObject& {
    GameObject& o = root.CreateChild(name);
    auto& s = o.AddComponent<AudioSource>();
    s.clip = clip;
    s.loop = loop;
    return o;
  };
  sound.bfxSound = &source("Music", "music", true);
  sound.clickSound = &source("Click", "click", false);
  sound.sfxSound = &root.CreateChild("Sfx");
  sound.carImpact = &source("CarImpact", "impact", false);
}

void BuildGarage(Engine& engine, MainMenuController& mc, const std::vector<CarData>& cars) {
  GameObject& garage = engine.CreateObject("Garage");
  GameObject& floor = garage.CreateChild("Floor");
  floor.transform().SetLocalPosition({0, -0.05f, 0});
  AddShape(floor, MeshRenderer::Shape::Box, {40, 0.1f, 40},
           {"garage floor", Color::Bytes(52, 56, 64)});
  GameObject& wall = garage.CreateChild("BackWall");
  wall.transform().SetLocalPosition({0, 4, 9});
  AddShape(wall, MeshRenderer::Shape::Box, {40, 8, 0.2f},
           {"garage wall", Color::Bytes(34, 38, 48)});
  GameObject& turntable = garage.CreateChild("Turntable");
  turntable.transform().SetLocalPosition({0, 0.02f, 0});
  AddShape(turntable, MeshRenderer::Shape::Cylinder, {7, 0.08f, 7},
           {"turntable", Color::Bytes(80, 84, 96)});

  // The display point every car is moved to.
  GameObject& carPoint = garage.CreateChild("carPoint");
  mc.carPoint = &carPoint;

  // Lit only while the showroom is up.
  GameObject& lights = garage.CreateChild("ShowroomLights");
  lights.transform().SetLocalPosition({0, 0.07f, 0});
  AddShape(lights, MeshRenderer::Shape::Cylinder, {7.4f, 0.02f, 7.4f},
           {"showroom ring", Color::Bytes(255, 196, 64), true});
  lights.SetActive(false);
  mc.cam = &lights;

  // The cars, in the same order as the gameplay scene's cars, turned to show three quarters.
  const Quat facing = Quat::Euler(0, 145, 0);
  for (const CarData& data : cars) {
    GameObject& car = engine.Instantiate(ShowroomCarPrefab(data), {}, facing);
    car.SetActive(false);
    mc.cars.emplace_back(&car);
  }
}

void BuildCamera(Engine& engine, MainMenuController& mc) {
  GameObject& rig = engine.CreateObject("cameraMain");
  rig.transform().SetPositionAndRotation(kMenuView, LookAtPivot(kMenuView));

  // A slow drift in front of the showroom that always faces the car, so the pull to the showroom
  // viewpoint (which keeps the rotation) still looks at it.
  auto& animator = rig.AddComponent<Animator>();
  Animator::Clip drift;
  drift.loop = true;
  const Vec3 path[] = {
      kMenuView, {2.4f, 2.3f, -9.3f}, {0, 3.0f, -9.6f}, {-2.4f, 2.3f, -9.3f}, kMenuView};
  for (int i = 0; i < 5; ++i) drift.keys.push_back({i * 4.0, path[i], LookAtPivot(path[i])});
  animator.clips["cameraAnimation"] = std::move(drift);
  animator.defaultState = "cameraAnimation";

  auto& follow = rig.AddComponent<VehicleCamera>();
  follow.SetEnabled(false);  // the menu never lets it move the camera

  GameObject& view = rig.CreateChild("Camera");
  view.AddComponent<Camera>().fieldOfView = 60;
  mc.cameraMain = &rig;

  GameObject& markers = engine.CreateObject("CameraMarkers");
  auto marker = [&](const char* name, Vec3 at, Quat rotation = {}) -> GameObject& {
    GameObject& o = markers.CreateChild(name);
    o.transform().SetLocalPosition(at);
    o.transform().SetLocalRotation(rotation);
    return o;
  };
  mc.startMarker = &marker("startMarker", kMenuView).transform();
  mc.endMarker = &marker("endMarker", kShowroomView).transform();
  // The fly back ends where it starts the drift, turned as the drift's first key.
  mc.endMarker2 = &marker("endMarker2", kMenuView, LookAtPivot(kMenuView)).transform();
  mc.carPivot = &marker("carPivot", kPivot);
  mc.campos = &marker("campos", kShowroomView);
}

}  // namespace

void BuildMenuScene(Engine& engine, const Catalogue& catalogue) {
  BuildSound(engine);

  // Starts when it first becomes active: at once on later entries, after the splash overlay on
  // the first one.
  GameObject& controllerObject = engine.CreateObject("MenuController");
  auto& mc = controllerObject.AddComponent<MainMenuController>();
  controllerObject.SetActive(false);
  // The showroom's prices and bars are the cars' own, in showroom order.
  for (const CarData& car : catalogue.cars) {
    mc.carPrices.push_back(car.price);
    mc.carNames.push_back(car.name);
    mc.topspeedfill.push_back(car.stats.topSpeed);
    mc.enginefill.push_back(car.stats.engine);
    mc.accelerationfill.push_back(car.stats.acceleration);
    mc.gripfill.push_back(car.stats.grip);
    mc.brakefill.push_back(car.stats.brake);
  }
  mc.starLevels = catalogue.levelCount();
  mc.select = "select";
  mc.selected = "selected";
  mc.Buy = "Buy";
  mc.storePage = links::kStorePage;
  mc.developerPage = links::kDeveloperPage;
  mc.privacyPolicyPage = links::kPrivacyPolicy;
  mc.crossPromotionPage1 = links::kCrossPromotionPage1;
  mc.crossPromotionPage2 = links::kCrossPromotionPage2;

  BuildGarage(engine, mc, catalogue.cars);
  BuildCamera(engine, mc);

  GameObject& canvas = ui::Canvas(engine, "MenuCanvas");
  std::vector<std::string> titles;
  for (const CourseInfo& course : catalogue.courses.infos) titles.push_back(course.title);
  menu_ui::MenuScreens screens = menu_ui::BuildScreens(canvas, mc, titles);
  GameObject& daily = BuildDailyRewards(canvas);
  menu_ui::BuildOverlays(canvas, mc, screens);
  menu_ui::WireDailyButton(screens, daily);
  menu_ui::BuildSplash(canvas, mc);
}

}  // namespace sp
