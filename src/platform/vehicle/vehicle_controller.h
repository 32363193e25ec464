#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math.h"

namespace sp {

// The tag of the car the player drives: the touch controls and the chase camera find it by it.
inline constexpr const char* kPlayerTag = "Player";

// How a car drives; from the car's data, so each car feels different.
struct VehicleHandling {
  float mass = 1200;            // kg
  float engineForce = 6000;     // N at the driven wheels, full throttle
  float topSpeed = 25;          // m/s
  float reverseTopSpeed = 8;    // m/s
  float brakeForce = 9000;      // N
  float handbrakeForce = 6000;  // N, rear wheels
  float grip = 1.2f;            // tyre friction slip
  float maxSteerAngle = 32;     // degrees, at walking pace
  // Steering is one model whatever steers (keys, on-screen buttons, a wheel, a stick): the
  // wheels turn in at steerSpeed and come back to the centre at steerReturnSpeed, both in full
  // locks per second, so a tap of a key gives a small, quickly undone correction.
  float steerSpeed = 4;
  float steerReturnSpeed = 20;
  // At speed, full lock asks the tyres for no more than this share of their grip, so a held key
  // turns the car firmly without throwing it into a slide.
  float steerGripShare = 0.6f;
};

// The first steering field of a car's handling that is out of range, and why ("must be above 0
// and at most 20"), or an empty field when the steering is sound. The steering fields have
// bounds beyond "zero or above": a car that turns in faster than 20 locks a second, turns no
// wheel or asks for more grip than the tyres have cannot be driven.
struct SteeringFault {
  std::string field;  // "steerSpeed", ...
  std::string reason;
  float value = 0;
};
[[nodiscard]] SteeringFault FindSteeringFault(const VehicleHandling& handling);
// The same as one line ("handling steerSpeed must be ... (got 50)"), or empty when it is sound.
[[nodiscard]] std::string SteeringDataError(const VehicleHandling& handling);

struct WheelSpec {
  Vec3 localPosition;  // of the wheel centre on the car's root
  float radius = 0.35f;
  bool front = false;
  Ref<GameObject> visual;  // turned and spun to match the wheel
};

// What the driver asks for this frame, each in 0..1 (steer -1..1).
struct VehicleInput {
  float throttle = 0;
  float brake = 0;
  float steer = 0;
  bool handbrake = false;
  bool reverse = false;  // the gear: forward or reverse
};

// A raycast car with four wheels on the car's root object (which carries the Rigidbody).
// controlEnabled false ignores the player's input while the physics runs on (the car coasts);
// true obeys the input at once. The handling's mass is the body's mass. Without a Rigidbody the
// car is only on show (the showroom) and nothing is driven. Bad data (no wheels, a wheel of no
// size, a handling mass of zero or below, a negative force or speed) is one error line naming
// the car when it comes alive; such a car is not driven and its body is left to plain physics.
class VehicleController final : public Component {
  SP_COMPONENT(VehicleController)

 public:
  VehicleController();
  ~VehicleController() override;

  bool controlEnabled = true;
  VehicleHandling handling;
  std::vector<WheelSpec> wheels;
  // Set by the touch controls, the keyboard, a gamepad or the autopilot.
  VehicleInput input;
  // Sees, and may change, what the car is driven with in each fixed step, after controlEnabled
  // has had its say: a run's recorder, and a replay's player.
  std::function<void(VehicleInput&)> fixedInputHook;

  [[nodiscard]] float speed() const;         // m/s along the car's forward, signed
  [[nodiscard]] float currentSteer() const;  // -1..1 as applied to the wheels
  // How fast the wheels' rims turn, in m/s, either way, averaged over the wheels: the road's
  // speed while they roll, what they kept spinning at once in the air.
  [[nodiscard]] float wheelSpeed() const;
  // The wheels' angle at full lock, in degrees, at the car's present speed: the lock shrinks as
  // the speed grows (see steerGripShare).
  [[nodiscard]] float steerLockDegrees() const;
  [[nodiscard]] bool IsGrounded() const;
  // Where wheel `i` touches the ground in the last step and how much it slides there: 0 gripping,
  // 1 sliding outright (a locked or spinning tyre, or one pushed sideways past its grip).
  struct WheelContact {
    bool grounded = false;
    Vec3 point;
    float slip = 0;
  };
  [[nodiscard]] WheelContact wheelContact(std::size_t i) const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void FixedUpdate() override;
  void Update() override;
  void Inspect(FieldVisitor& v) override;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace sp
