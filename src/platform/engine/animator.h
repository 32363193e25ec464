#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace sp {

// Plays keyframed clips on its own object's local placement. Only runs while enabled; Play
// starts a state from its beginning.
class Animator final : public Component {
  SP_COMPONENT(Animator)

 public:
  struct Key {
    double time;
    Vec3 position;
    Quat rotation;
  };
  struct Clip {
    std::vector<Key> keys;
    bool loop = false;
  };
  std::map<std::string, Clip, std::less<>> clips;
  // State played when the component first updates, if set.
  std::string defaultState;

  void Play(const std::string& state);
  [[nodiscard]] const std::string& currentState() const { return state_; }
  [[nodiscard]] double stateTime() const { return time_; }
  [[nodiscard]] int playCount() const { return plays_; }
  void Start() override;
  void Update() override;
  void Inspect(FieldVisitor& visitor) override;

 private:
  void Apply();
  std::string state_;
  double time_ = 0;
  int plays_ = 0;
};

}  // namespace sp
