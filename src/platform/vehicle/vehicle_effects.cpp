/*
 * Turns tyre slip into strips of skid mark and hard contacts into short-lived sparks. Each frame
 * Update reads the wheels' contacts from the VehicleController on the same object, lays a piece
 * once a sliding wheel has gone far enough, then moves and ages the sparks that OnCollisionEnter
 * launched. Marks and sparks are kept in lists and reused, under one root object that both share.
 */
#include "platform/vehicle/vehicle_effects.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/vehicle/vehicle_controller.h"

namespace sp {
namespace {

constexpr float kMarkWidth = 0.24f;
constexpr float kMarkStep = 0.35f;   // m of travel per mark piece
constexpr float kMarkLift = 0.012f;  // above the ground, so the road does not hide it
constexpr float kJump = 3.0f;        // a wheel that moved further in a frame was put elsewhere
constexpr int kSparksPerHit = 10;
constexpr float kSparkLife = 0.45f;  // s
constexpr float kGravity = 9.81f;

const Material& MarkMaterial() {
  static const Material m{"skid mark", Color::Bytes(18, 18, 20, 170), false};
  return m;
}
const Material& SparkMaterial() {
  static const Material m{"spark", Color::Bytes(255, 200, 90), true};
  return m;
}

// A fixed spread of directions, so the same hit gives the same sparks every run.
Vec3 SparkDirection(int i) {
  // Each step turns about 137.5 degrees, so neighbouring sparks fly well apart and no direction
  // round the circle repeats. The lift cycles through 0.35, 0.6 and 0.85 before normalizing.
  const float a = static_cast<float>(i) * 2.399963f;  // the golden angle
  const float up = 0.35f + 0.5f * static_cast<float>(i % 3) / 2.0f;
  return Vec3{std::cos(a), up, std::sin(a)}.Normalized();
}

}  // namespace

int VehicleEffects::marksDown() const {
  int n = 0;
  for (const Ref<GameObject>& m : marks_)
    if (m.get() != nullptr && m->activeSelf()) ++n;
  return n;
}

int VehicleEffects::sparksFlying() const {
  int n = 0;
  for (const Spark& s : sparks_)
    if (s.object.get() != nullptr && s.object->activeSelf()) ++n;
  return n;
}

GameObject& VehicleEffects::MarksRoot() {
  if (GameObject* root = marksRoot_.get()) return *root;
  GameObject& root = gameObject().engine().CreateObject("SkidMarks");
  marksRoot_ = &root;
  return root;
}

void VehicleEffects::LayMark(Vec3 from, Vec3 to) {
  const Vec3 along = to - from;
  const float length = along.Magnitude();
  // A piece of no length has no direction to face. A maxMarks of zero would reach the modulo below
  // with an empty list, and a negative one would become a huge size_t.
  if (length < 1e-3f || maxMarks <= 0) return;
  GameObject* mark = nullptr;
  if (marks_.size() < static_cast<std::size_t>(maxMarks)) {
    GameObject& o = MarksRoot().CreateChild("Mark");
    auto& r = o.AddComponent<MeshRenderer>();
    r.material = MarkMaterial();
    marks_.emplace_back(&o);
    mark = &o;
  } else {
    // Pieces were appended in the order they were laid, so index 0 is the oldest; with 240 down,
    // the index after 239 wraps to 0.
    nextMark_ %= marks_.size();
    mark = marks_[nextMark_++].get();
    if (mark == nullptr) return;
  }
  mark->SetActive(true);
  // The extra 0.05 m makes each piece reach 2.5 cm past both ends, so neighbours overlap and leave
  // no gap.
  mark->GetComponent<MeshRenderer>()->size = {kMarkWidth, 0.004f, length + 0.05f};
  mark->transform().SetPositionAndRotation((from + to) * 0.5f + Vec3{0, kMarkLift, 0},
                                           Quat::LookRotation(along));
}

void VehicleEffects::Update() {
  auto* vc = gameObject().GetComponent<VehicleController>();
  if (vc == nullptr) return;
  const std::size_t n = vc->wheels.size();
  lastPoint_.resize(n);
  marking_.resize(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    const VehicleController::WheelContact c = vc->wheelContact(i);
    const bool sliding = c.grounded && c.slip > slipForMarks;
    if (!sliding) {
      marking_[i] = false;
      continue;
    }
    // The first sliding frame only notes where the mark begins; a jump does the same, or a strip
    // would be drawn from the old place to the new.
    if (!marking_[i] || Vec3::Distance(c.point, lastPoint_[i]) > kJump) {
      marking_[i] = true;
      lastPoint_[i] = c.point;
      continue;
    }
    // Shorter moves add up because lastPoint_ stays put: at 10 m/s and 60 frames a second a wheel
    // covers 0.17 m a frame, so every third frame lays a piece.
    if (Vec3::Distance(c.point, lastPoint_[i]) >= kMarkStep) {
      LayMark(lastPoint_[i], c.point);
      lastPoint_[i] = c.point;
    }
  }

  const float dt = static_cast<float>(engine().deltaTime());
  for (Spark& s : sparks_) {
    GameObject* o = s.object.get();
    if (o == nullptr || !o->activeSelf()) continue;
    s.life -= dt;
    if (s.life <= 0) {
      o->SetActive(false);
      continue;
    }
    s.velocity.y -= kGravity * dt;
    o->transform().SetPosition(o->transform().position() + s.velocity * dt);
  }
}

void VehicleEffects::OnCollisionEnter(const Collision& collision) {
  if (collision.impulse < impulseForSparks) return;
  // A contact right at the threshold gives 1 and a launch speed of 4 m/s; three times the
  // threshold or more gives 3 and 7 m/s.
  const float strength = std::min(collision.impulse / impulseForSparks, 3.0f);
  int made = 0;
  // Sparks still in flight are passed over, so a second hit soon after the first doesn't steal
  // them. The list grows only when no idle spark is left.
  for (std::size_t i = 0; made < kSparksPerHit; ++i) {
    if (i == sparks_.size()) {
      GameObject& o = MarksRoot().CreateChild("Spark");
      auto& r = o.AddComponent<MeshRenderer>();
      r.size = {0.07f, 0.07f, 0.07f};
      r.material = SparkMaterial();
      o.SetActive(false);
      sparks_.push_back({&o, {}, 0});
    }
    // Taken after the push_back, which may move the list's storage.
    Spark& s = sparks_[i];
    GameObject* o = s.object.get();
    if (o == nullptr || o->activeSelf()) continue;
    o->SetActive(true);
    o->transform().SetPosition(collision.point);
    s.velocity = SparkDirection(made) * (2.5f + 1.5f * strength);
    s.life = kSparkLife;
    ++made;
  }
}

}  // namespace sp
