/*
 * Derives world placement from chains of local transforms, and keeps the object tree's ownership
 * and active flags consistent. World values are not cached: a read climbs the parent links to the
 * root, and a world setter converts its value into the parent's space and stores only the local
 * result. Activation runs in two passes, first flags down the subtree, then an engine refresh for
 * the components collected on the way.
 */
#include "platform/engine/game_object.h"

#include "platform/engine/engine.h"

namespace sp {

// ---- Transform ----

void Transform::Touch() { ++version_; }

void Transform::SetLocalPosition(Vec3 p) {
  localPosition_ = p;
  Touch();
}
void Transform::SetLocalRotation(Quat q) {
  localRotation_ = q.Normalized();
  Touch();
}
void Transform::SetLocalScale(Vec3 s) {
  localScale_ = s;
  Touch();
}

Transform* Transform::parent() const {
  GameObject* p = gameObject().parent();
  return p != nullptr ? &p->transform() : nullptr;
}

Vec3 Transform::position() const {
  const Transform* p = parent();
  return p != nullptr ? p->TransformPoint(localPosition_) : localPosition_;
}

Quat Transform::rotation() const {
  const Transform* p = parent();
  return p != nullptr ? (p->rotation() * localRotation_).Normalized() : localRotation_;
}

// Multiplies scales axis by axis and ignores rotation, so it is only approximate when a rotated
// object sits under an unevenly scaled parent.
Vec3 Transform::lossyScale() const {
  const Transform* p = parent();
  return p != nullptr ? p->lossyScale().Scale(localScale_) : localScale_;
}

Vec3 Transform::TransformPoint(Vec3 local) const {
  // Scale, then rotate, then translate: with scale 2, no rotation and position (5,0,0), local
  // (1,0,0) becomes (7,0,0) in the parent's space.
  Vec3 inParent = localRotation_.Rotate(local.Scale(localScale_)) + localPosition_;
  const Transform* p = parent();
  return p != nullptr ? p->TransformPoint(inParent) : inParent;
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  const Transform* p = parent();
  // The recursion undoes the root's transform first and this one last, the reverse of
  // TransformPoint.
  Vec3 inParent = p != nullptr ? p->InverseTransformPoint(world) : world;
  Vec3 v = localRotation_.Inverse().Rotate(inParent - localPosition_);
  // An axis scaled to about zero cannot be inverted; dividing by 1 instead keeps the result free
  // of infinities.
  auto safe = [](float s) { return std::fabs(s) > 1e-12f ? s : 1.0f; };
  return {v.x / safe(localScale_.x), v.y / safe(localScale_.y), v.z / safe(localScale_.z)};
}

void Transform::SetPosition(Vec3 world) {
  const Transform* p = parent();
  localPosition_ = p != nullptr ? p->InverseTransformPoint(world) : world;
  Touch();
}

void Transform::SetRotation(Quat world) {
  const Transform* p = parent();
  localRotation_ = (p != nullptr ? p->rotation().Inverse() * world : world).Normalized();
  Touch();
}

void Transform::SetPositionAndRotation(Vec3 world, Quat rot) {
  SetPosition(world);
  SetRotation(rot);
}

void Transform::LookAt(Vec3 worldPoint, Vec3 upAxis) {
  Vec3 dir = worldPoint - position();
  // A target within about 1e-6 units gives no usable direction, so the rotation stays as it is.
  if (dir.SqrMagnitude() < 1e-12f) return;
  SetRotation(Quat::LookRotation(dir, upAxis));
}

int Transform::childCount() const { return static_cast<int>(gameObject().children().size()); }

Transform* Transform::GetChild(int index) const {
  GameObject* c = gameObject().child(index);
  return c != nullptr ? &c->transform() : nullptr;
}

// ---- GameObject ----

GameObject::GameObject(Engine& engine, std::string name, GameObject* parent)
    : engine_(&engine), name_(std::move(name)), parent_(parent) {
  // Must precede AddComponent, which reports to the engine through Attach. activeSelf_ starts
  // true, so the parent's flag alone decides.
  if (parent_ != nullptr) activeInHierarchy_ = parent_->activeInHierarchy_;
  transform_ = &AddComponent<Transform>();
}

GameObject::~GameObject() {
  // Children go first so that no child outlives the parent it points at.
  children_.clear();
  components_.clear();
}

GameObject* GameObject::child(int index) const {
  if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
  return children_[static_cast<std::size_t>(index)].get();
}

GameObject& GameObject::CreateChild(std::string name) {
  children_.push_back(std::make_unique<GameObject>(*engine_, std::move(name), this));
  return *children_.back();
}

std::string GameObject::Path() const {
  std::string p = parent_ != nullptr ? parent_->Path() : std::string();
  return p + "/" + name_;
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  Component& ref = *c;
  // The owner is set before ComponentAdded, so the engine can reach the object through the
  // component.
  ref.owner_ = this;
  components_.push_back(std::move(c));
  engine_->ComponentAdded(ref);
}

void GameObject::CollectComponents(std::vector<Ref<Component>>& out) {
  for (auto& c : components_) out.emplace_back(c.get());
  for (auto& ch : children_) ch->CollectComponents(out);
}

void GameObject::UpdateHierarchyFlags(bool parentActive, std::vector<Ref<Component>>& changed) {
  bool now = parentActive && activeSelf_;
  // An unchanged flag here means nothing below changes either. A child with activeSelf_ false
  // stays inactive when its parent is switched on, and its subtree is skipped.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  for (auto& c : components_) changed.emplace_back(c.get());
  for (auto& ch : children_) ch->UpdateHierarchyFlags(now, changed);
}

void GameObject::SetActive(bool active) {
  if (destroyed_ || activeSelf_ == active) return;
  activeSelf_ = active;
  // Flags first, hooks after: a hook that changes the hierarchy again sees a consistent tree.
  std::vector<Ref<Component>> changed;
  UpdateHierarchyFlags(parent_ == nullptr || parent_->activeInHierarchy_, changed);
  // A hook may destroy components still waiting in this list; their references then read as none
  // and are skipped.
  for (auto& ref : changed)
    if (Component* c = ref.get()) engine_->RefreshComponent(*c);
}

}  // namespace sp
