/*
 * Runs the touch controls inside a real engine and checks what reaches the car controller's input.
 * A test presses buttons, sets drag values or fills the engine's device input, then calls Read,
 * which runs one fixed-step frame and hands back the controller's input. What a control gives
 * depends on the touch mode, on whether it is on show and on whether it was touched since the last
 * frame, so tests set the mode and the visibility before they press. The engine, car and HUD are
 * made anew for each test and shared by its table rows, so state from one row lasts into the next
 * unless it is reset.
 */
#include "platform/vehicle/vehicle_touch_controls.h"

#include <gtest/gtest.h>

#include "platform/engine/ui.h"
#include "platform/physics/physics_fixture.h"

namespace sp {
namespace {

// A HUD of the game's shape: pedals, left/right buttons, a steering wheel and a joystick under
// one controls panel, and the touch controls on the canvas; a "Player" car to drive.
class VehicleTouchControlsTest : public ::testing::Test {
 protected:
  // Runs after the member initialisers, so the car is already in the scene. The touch controls'
  // vehicle is left unset on purpose: they have to find the car themselves.
  void SetUp() override {
    Log::SetEcho(false);
    Log::Clear();
    engine.deviceInput = {};
    test::AddGround(engine);
    GameObject& canvas = engine.CreateObject("HUD");
    touch = &canvas.AddComponent<VehicleTouchControls>();
    panel = &canvas.CreateChild("ControlsPanel");
    // Reads the panel member when called, so the panel has to be created first. The pointers it
    // returns are plain observers of components that live in the engine's scene.
    auto button = [&](const char* name) {
      return &panel->CreateChild(name).AddComponent<Button>();
    };
    touch->gasPedal = gas = button("GasPedal");
    touch->reversePedal = reverse = button("ReversePedal");
    touch->brakePedal = brake = button("BrakePedal");
    touch->handbrakePedal = handbrake = button("HandbrakeButton");
    touch->leftButton = left = button("LeftButton");
    touch->rightButton = right = button("RightButton");
    touch->steeringWheel = wheel = &panel->CreateChild("SteeringWheel").AddComponent<DragControl>();
    touch->joystick = stick = &panel->CreateChild("Joystick").AddComponent<DragControl>();
    reverse->gameObject().SetActive(false);  // the run starts in drive
  }
  void TearDown() override { engine.deviceInput = {}; }
  // Every call advances the game by one frame, so two Read calls in a row check two frames. The
  // result refers to the live input and changes with the next frame; copy it to keep an old value.
  const VehicleInput& Read() {
    engine.RunFrame(Engine::kFixedStep);
    return car.controller->input;
  }
  // Sets the object's own flag only. A control under a hidden panel stays off screen even when its
  // own flag is on.
  static void Show(Component* c, bool shown) { c->gameObject().SetActive(shown); }

  Engine engine;
  // Must be declared after the engine, which its initialiser uses.
  test::CarParts car = test::SpawnCar(engine);
  VehicleTouchControls* touch = nullptr;
  GameObject* panel = nullptr;
  Button *gas = nullptr, *reverse = nullptr, *brake = nullptr, *handbrake = nullptr;
  Button *left = nullptr, *right = nullptr;
  DragControl *wheel = nullptr, *stick = nullptr;
};

TEST_F(VehicleTouchControlsTest, OnlyTheFourKnownModesAreTaken) {
  struct Case {
    int from, asked, after;
  };
  // Each row asks for a mode from a known starting mode. An unknown number leaves the mode as it
  // was: from 3, asking for 7 or 99 still gives 3, and from 2, asking for -1 gives 2. Zero is a
  // real mode, so {2, 0, 0} has to switch.
  const Case cases[] = {{2, 0, 0}, {0, 1, 1},  {1, 2, 2}, {2, 3, 3},  {3, 7, 3},
                        {0, 7, 0}, {2, -1, 2}, {1, 4, 1}, {3, 99, 3}, {0, 0, 0}};
  for (const Case& c : cases) {
    touch->SetTouchControlMode(c.from);
    touch->SetTouchControlMode(c.asked);
    EXPECT_EQ(touch->mode(), c.after) << c.from << " then " << c.asked;
  }
}

TEST_F(VehicleTouchControlsTest, FindsThePlayerCarByItselfAndPressesItsPedals) {
  EXPECT_FALSE(touch->vehicle);
  gas->PointerDown();
  // The car is found and driven within the same frame, so the first press is not lost.
  EXPECT_EQ(Read().throttle, 1.0f);
  EXPECT_EQ(touch->vehicle.get(), car.controller);
  EXPECT_FALSE(Read().reverse);
  gas->PointerUp();
  // Both are held in one frame to show that they act together, and that releasing the gas takes
  // the throttle back to 0.
  brake->PointerDown();
  handbrake->PointerDown();
  const VehicleInput& in = Read();
  EXPECT_EQ(in.throttle, 0.0f);
  EXPECT_EQ(in.brake, 1.0f);
  EXPECT_TRUE(in.handbrake);
}

TEST_F(VehicleTouchControlsTest, AHiddenPedalGivesNoThrottle) {
  struct Case {
    const char* what;
    bool hidePanel;  // the whole controls panel, or the pedal alone
  };
  for (Case c : {Case{"pedal hidden", false}, Case{"controls panel hidden", true}}) {
    SCOPED_TRACE(c.what);
    Show(gas, true);
    panel->SetActive(true);
    // Needed in the second pass too, because hiding the pedal ended the first pass's press.
    gas->PointerDown();
    ASSERT_EQ(Read().throttle, 1.0f);
    if (c.hidePanel)
      panel->SetActive(false);
    else
      Show(gas, false);
    // Zero both in the frame right after hiding and in the one after it.
    EXPECT_EQ(Read().throttle, 0.0f);
    EXPECT_EQ(Read().throttle, 0.0f);
    // Shown again, it waits for a fresh press: the old one ended when it was hidden.
    Show(gas, true);
    panel->SetActive(true);
    EXPECT_EQ(Read().throttle, 0.0f);
  }
}

// A tap that begins and ends within one frame (a quick finger, a slow frame) still drives for
// that frame, and only for that frame; a hidden control's tap gives nothing.
TEST_F(VehicleTouchControlsTest, ATapWithinOneFrameCountsForThatFrame) {
  struct Case {
    const char* what;
    Button* control;
    float throttle, brake, steer;
    bool handbrake;
  };
  const Case cases[] = {
      {"gas", gas, 1, 0, 0, false},
      {"brake", brake, 0, 1, 0, false},
      {"handbrake", handbrake, 0, 0, 0, true},
      {"right", right, 0, 0, 1, false},
      {"left", left, 0, 0, -1, false},
  };
  // With the wheel also on show, wheel mode would let the wheel outrank the arrows; in this mode a
  // tapped arrow steers.
  touch->SetTouchControlMode(VehicleTouchControls::Buttons);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Button* control = c.control;
    engine.QueueInput([control] {
      control->PointerDown();
      control->PointerUp();
    });
    // Taken by value, so this frame's result is a snapshot. The button is already up after the
    // frame, so the expected 1 can't be read from a finger still on it.
    VehicleInput in = Read();
    EXPECT_FALSE(control->pressed());
    EXPECT_EQ(in.throttle, c.throttle);
    EXPECT_EQ(in.brake, c.brake);
    EXPECT_EQ(in.steer, c.steer);
    EXPECT_EQ(in.handbrake, c.handbrake);
    in = Read();
    EXPECT_EQ(in.throttle, 0.0f);
    EXPECT_EQ(in.brake, 0.0f);
    EXPECT_EQ(in.steer, 0.0f);
    EXPECT_FALSE(in.handbrake);
  }
  // Tapped, then hidden in the same frame: nothing.
  engine.QueueInput([this] {
    // The pedal is visible again before the frame ends, so a check of its final visibility alone
    // would let the tap through. Hiding itself has to discard it.
    gas->PointerDown();
    gas->PointerUp();
    Show(gas, false);
    Show(gas, true);
  });
  EXPECT_EQ(Read().throttle, 0.0f);
}

TEST_F(VehicleTouchControlsTest, TheShownThrottlePedalChoosesTheGear) {
  Show(gas, false);
  Show(reverse, true);
  reverse->PointerDown();
  const VehicleInput& in = Read();
  // Direction travels in the reverse flag; the throttle stays positive, 1 and not -1.
  EXPECT_TRUE(in.reverse);
  EXPECT_EQ(in.throttle, 1.0f);
  // The keyboard's throttle follows the gear on show.
  reverse->PointerUp();
  engine.deviceInput.throttle = 1;
  EXPECT_TRUE(Read().reverse);
  EXPECT_EQ(Read().throttle, 1.0f);
}

// What steers in each mode, with the controls the HUD shows. A hidden control never steers.
TEST_F(VehicleTouchControlsTest, EachModeSteersWithTheControlsOnShow) {
  struct Case {
    const char* what;
    int mode;
    bool wheelShown, buttonsShown, stickShown;
    float wheelValue;
    bool rightHeld;
    float tilt;
    Vec2 stickValue;
    float steer;
  };
  // Read a row as a contest between sources. In tilt mode a wheel at 0.8 beats a tilt of -0.3,
  // while a wheel at rest leaves -0.3 in charge. In joystick mode the stick's 0.25 wins over a
  // wheel at 0.9, but without a stick on screen the held right button gives 1.
  const Case cases[] = {
      {"buttons", 0, false, true, false, 0, true, 0, {}, 1},
      {"buttons mode, only the wheel shown", 0, true, false, false, -0.4f, false, 0, {}, -0.4f},
      {"tilt", 1, true, true, false, 0, false, -0.3f, {}, -0.3f},
      {"tilt, a held button still steers", 1, false, true, false, 0, true, -0.3f, {}, 1},
      {"tilt, the wheel in use still steers", 1, true, false, false, 0.8f, false, -0.3f, {}, 0.8f},
      {"tilt, a hidden button gives nothing", 1, true, false, false, 0, true, -0.3f, {}, -0.3f},
      {"wheel", 2, true, false, false, 0.5f, false, 0, {}, 0.5f},
      {"wheel and buttons shown: the wheel", 2, true, true, false, 0.5f, true, 0, {}, 0.5f},
      {"wheel mode, only buttons shown", 2, false, true, false, 0.9f, true, 0, {}, 1},
      {"wheel mode, nothing shown", 2, false, false, false, 0.9f, false, 0, {}, 0},
      {"joystick", 3, true, false, true, 0.9f, false, 0, {0.25f, 0}, 0.25f},
      {"joystick mode, no stick on screen", 3, false, true, false, 0, true, 0, {0.5f, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Comes before the Show calls, because changing the mode also shows or hides the joystick and
    // would undo a row's own choice, as in the last row.
    touch->SetTouchControlMode(c.mode);
    // All rows use one HUD, so a press left from an earlier row is released first.
    right->PointerUp();
    Show(wheel, c.wheelShown);
    Show(left, c.buttonsShown);
    Show(right, c.buttonsShown);
    Show(stick, c.stickShown);
    if (c.rightHeld && c.buttonsShown) right->PointerDown();
    wheel->value = {c.wheelValue, 0};
    stick->value = c.stickValue;
    engine.deviceInput.tilt = c.tilt;
    EXPECT_FLOAT_EQ(Read().steer, c.steer);
  }
}

// The joystick is on screen in joystick mode only, and its knob follows the stick.
TEST_F(VehicleTouchControlsTest, TheJoystickShowsInItsOwnModeWithItsKnobWhereItIsPushed) {
  Image& knob = stick->gameObject().CreateChild("Knob").AddComponent<Image>();
  knob.rect = {50, 50, 100, 100};
  touch->joystickKnob = &knob;
  // Ends with 3 and then 2, so leaving joystick mode has to hide the stick again.
  for (int mode : {0, 1, 2, 3, 2}) {
    SCOPED_TRACE(mode);
    touch->SetTouchControlMode(mode);
    EXPECT_EQ(stick->gameObject().activeSelf(), mode == 3);
  }
  touch->SetTouchControlMode(3);
  // From the resting 50, x becomes 50 + 0.6 * 100 * 1 = 110 and y becomes 50 - 0.6 * 100 * 0.5 =
  // 20: pushing forward lowers y.
  stick->value = {1, 0.5f};
  Read();
  EXPECT_FLOAT_EQ(knob.rect.x, 110) << "right by 0.6 of its width";
  EXPECT_FLOAT_EQ(knob.rect.y, 20) << "up by half that";
  stick->value = {};
  Read();
  // Compares the whole rectangle exactly, so neither drift nor a changed size passes.
  EXPECT_EQ(knob.rect, (Rect{50, 50, 100, 100})) << "back in the middle";
}

TEST_F(VehicleTouchControlsTest, TheJoystickDrivesAndBrakesWithItsForwardAxis) {
  touch->SetTouchControlMode(3);
  stick->value = {0, 0.6f};
  EXPECT_FLOAT_EQ(Read().throttle, 0.6f);
  // Pulling back turns into a positive brake amount, -0.5 giving 0.5, with no throttle beside it.
  stick->value = {0, -0.5f};
  const VehicleInput& in = Read();
  EXPECT_FLOAT_EQ(in.brake, 0.5f);
  EXPECT_EQ(in.throttle, 0.0f);
}

TEST_F(VehicleTouchControlsTest, KeyboardFeedsTheSameInputs) {
  DeviceInput& keys = engine.deviceInput;
  keys.throttle = 1;
  keys.steer = -1;
  keys.handbrake = true;
  const VehicleInput& in = Read();
  EXPECT_EQ(in.throttle, 1.0f);
  EXPECT_EQ(in.steer, -1.0f);
  EXPECT_TRUE(in.handbrake);
}

// Another driver of the car (the autopilot) keeps it while nobody touches the controls.
TEST_F(VehicleTouchControlsTest, AnIdleHudLeavesAnotherDriversInputAlone) {
  // One untouched frame first, so the controls have already met the car when the other driver's
  // values are written.
  Read();
  car.controller->input.throttle = 0.7f;
  car.controller->input.steer = 0.2f;
  EXPECT_EQ(Read().throttle, 0.7f);
  EXPECT_EQ(Read().steer, 0.2f);
  // One touch takes over the whole input, not just the throttle: the steering of 0.2 drops to 0 as
  // well.
  gas->PointerDown();
  EXPECT_EQ(Read().throttle, 1.0f);
  EXPECT_EQ(Read().steer, 0.0f);
}

TEST_F(VehicleTouchControlsTest, APressedPedalDrivesTheCar) {
  gas->PointerDown();
  test::RunSeconds(engine, 2.0);
  EXPECT_GT(car.controller->speed(), 5.0f);
  // Hidden without a PointerUp, so the car slows only if hiding ends the press.
  Show(gas, false);
  const float speed = car.controller->speed();
  test::RunSeconds(engine, 1.0);
  EXPECT_LT(car.controller->speed(), speed);
}

}  // namespace
}  // namespace sp
