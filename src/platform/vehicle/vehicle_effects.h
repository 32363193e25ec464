#pragma once

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math.h"

namespace sp {

// What a car leaves behind, on the car's root beside its VehicleController: dark skid marks on
// the ground where a tyre slides, and a burst of sparks where the car strikes something hard.
// The marks stay on the course (they live under a scene object of their own, not the car) and
// the oldest is reused once `maxMarks` are down.
class VehicleEffects final : public Component {
  SP_COMPONENT(VehicleEffects)

 public:
  int maxMarks = 240;
  float slipForMarks = 0.25f;     // a tyre sliding more than this leaves a mark
  float impulseForSparks = 2500;  // N s of a contact's impulse that makes sparks

  [[nodiscard]] int marksDown() const;
  [[nodiscard]] int sparksFlying() const;

  void Update() override;
  void OnCollisionEnter(const Collision& collision) override;

 private:
  struct Spark {
    Ref<GameObject> object;
    Vec3 velocity;
    float life = 0;
  };
  GameObject& MarksRoot();
  void LayMark(Vec3 from, Vec3 to);

  Ref<GameObject> marksRoot_;
  std::vector<Ref<GameObject>> marks_;
  std::size_t nextMark_ = 0;
  std::vector<Vec3> lastPoint_;  // per wheel, where its mark last ended
  std::vector<bool> marking_;
  std::vector<Spark> sparks_;
};

}  // namespace sp
