#include "platform/render/ui_view.h"

#include <algorithm>

namespace sp::render {
namespace {

int LayerOf(const GameObject& o) {
  int layer = 0;
  for (const auto& c : o.components())
    if (const auto* w = dynamic_cast<const Widget*>(c.get())) {
      layer = w->layer;
      break;
    }
  return layer;
}

void Walk(const GameObject& o, std::vector<const Widget*>& out);

void WalkSorted(const std::vector<std::unique_ptr<GameObject>>& objects,
                std::vector<const Widget*>& out) {
  std::vector<const GameObject*> order;
  order.reserve(objects.size());
  for (const auto& o : objects)
    if (!o->destroyed() && o->activeInHierarchy()) order.push_back(o.get());
  std::stable_sort(order.begin(), order.end(), [](const GameObject* a, const GameObject* b) {
    return LayerOf(*a) < LayerOf(*b);
  });
  for (const GameObject* o : order) Walk(*o, out);
}

void Walk(const GameObject& o, std::vector<const Widget*>& out) {
  for (const auto& c : o.components())
    if (const auto* w = dynamic_cast<const Widget*>(c.get());
        w != nullptr && w->isActiveAndEnabled())
      out.push_back(w);
  WalkSorted(o.children(), out);
}

bool Blocks(const Widget& w) {
  const auto* img = dynamic_cast<const Image*>(&w);
  return img != nullptr && img->sprite == "panel" && img->color.a * w.EffectiveAlpha() > 0.05f;
}

}  // namespace

UiFit UiFit::For(int windowWidth, int windowHeight) {
  UiFit f;
  const float w = static_cast<float>(std::max(windowWidth, 1));
  const float h = static_cast<float>(std::max(windowHeight, 1));
  f.scale = std::min(w / kReferenceWidth, h / kReferenceHeight);
  f.offsetX = (w - kReferenceWidth * f.scale) / 2;
  f.offsetY = (h - kReferenceHeight * f.scale) / 2;
  return f;
}

std::vector<const Widget*> CollectWidgets(const Engine& engine) {
  std::vector<const Widget*> out;
  WalkSorted(engine.roots(), out);
  return out;
}

HitTarget ControlOf(const GameObject& start) {
  for (const GameObject* o = &start; o != nullptr; o = o->parent()) {
    HitTarget t;
    t.button = o->GetComponent<Button>();
    t.toggle = o->GetComponent<Toggle>();
    t.drag = o->GetComponent<DragControl>();
    if (t.button != nullptr && !t.button->isActiveAndEnabled()) t.button = nullptr;
    if (t.toggle != nullptr && !t.toggle->isActiveAndEnabled()) t.toggle = nullptr;
    if (t.drag != nullptr && !t.drag->isActiveAndEnabled()) t.drag = nullptr;
    if (t.any()) return t;
  }
  return {};
}

HitTarget HitTest(const Engine& engine, Vec2 point) {
  std::vector<const Widget*> widgets = CollectWidgets(engine);
  for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
    const Widget& w = **it;
    if (!w.ScreenRect().Contains(point)) continue;
    HitTarget t = ControlOf(w.gameObject());
    if (t.any()) return t;
    if (Blocks(w)) return {};
  }
  return {};
}

}  // namespace sp::render
