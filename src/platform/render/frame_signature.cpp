/*
 * Reduces a gathered frame to one 64-bit number that GameWindow::Draw compares with the last drawn
 * one. Camera, shapes, widgets and service overlay go through one running hash in a fixed order,
 * so a changed order changes the result too. Most continuous values are first rounded to small
 * steps, while counts, flags and text go in exactly. Whatever the renderer starts to show must be
 * added here, or a change in it alone will not cause a redraw.
 */
#include "platform/render/frame_signature.h"

#include <cmath>
#include <cstring>
#include <string>

#include "platform/render/scene_view.h"
#include "platform/render/service_overlay.h"
#include "platform/render/ui_view.h"

namespace sp::render {
namespace {

// FNV-1a over the bytes of each value.
class Hasher {
 public:
  void Bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) {
      h_ ^= p[i];
      h_ *= 1099511628211ull;
    }
  }
  // Hashes the object's raw bytes, so it suits plain values without padding; strings take the
  // overload below.
  template <class T>
  void Add(const T& v) {
    Bytes(&v, sizeof v);
  }
  // A whole word at a time: the per-shape values of a large scene.
  void Word(std::uint64_t v) {
    h_ ^= v;
    h_ *= 1099511628211ull;
  }
  void Add(const std::string& s) {
    // The length goes first to keep neighbouring texts apart: "ab", "c" and "a", "bc" would
    // otherwise feed the same bytes.
    Add(s.size());
    Bytes(s.data(), s.size());
  }
  [[nodiscard]] std::uint64_t value() const { return h_; }

 private:
  std::uint64_t h_ = 1469598103934665603ull;
};

// Values are compared in steps too small to see, so a camera that creeps towards its rest by
// fractions of a millimetre does not count as moving.
void AddStep(Hasher& h, float v, float step) {
  // With a step of 1/512, 0.5 and 0.5005 both become 256 and count as equal.
  h.Add(static_cast<long long>(std::llround(static_cast<double>(v) / step)));
}

void AddColor(Hasher& h, Color c) {
  for (float v : {c.r, c.g, c.b, c.a}) AddStep(h, v, 1.0f / 512);
}

void AddRect(Hasher& h, Rect r) {
  for (float v : {r.x, r.y, r.w, r.h}) AddStep(h, v, 1.0f / 8);  // reference units
}

// Uses 1024 steps to the unit, so 2.0 becomes 2048. The cast goes through a signed integer because
// converting a negative float straight to unsigned is undefined.
void AddMatrix(Hasher& h, const Mat4& m) {
  for (float v : m.m)
    h.Word(static_cast<std::uint64_t>(static_cast<std::int64_t>(v * 1024.0f + 0.5f)));
}

void AddDraw(Hasher& h, const MeshDraw& d) {
  // Doubling leaves the lowest bit free for the emissive flag: shape 5 gives 10 plain and 11
  // emissive.
  h.Word(static_cast<std::uint64_t>(d.shape) * 2 + (d.emissive ? 1 : 0));
  AddMatrix(h, d.model);
  for (float v : {d.color.r, d.color.g, d.color.b, d.color.a})
    h.Word(static_cast<std::uint64_t>(static_cast<std::int64_t>(v * 512.0f + 0.5f)));
}

}  // namespace

std::uint64_t FrameSignature(const Engine& engine, int width, int height) {
  return FrameSignature(engine, CollectFrame(engine, width, height), width, height);
}

std::uint64_t FrameSignature(const Engine& engine, const FrameView& frame, int width, int height) {
  Hasher h;
  h.Add(width);
  h.Add(height);
  // The scene must come from the frame, not the engine: the window may have swapped in the scene
  // of another engine.
  const SceneView& view = frame.scene;
  h.Add(view.hasCamera);
  AddMatrix(h, view.view);
  AddStep(h, view.fieldOfView, 1.0f / 64);
  for (Color c : {view.skyTop, view.skyHorizon, view.ground}) AddColor(h, c);
  h.Add(view.opaque.size());
  for (const MeshDraw& d : view.opaque) AddDraw(h, d);
  h.Add(view.transparent.size());
  for (const MeshDraw& d : view.transparent) AddDraw(h, d);

  for (const Widget* w : frame.widgets) {
    // The address stands for the widget's identity, so swapping one widget for another counts as a
    // change even if both look alike.
    h.Add(w);
    AddRect(h, w->ScreenRect());
    AddStep(h, w->EffectiveAlpha(), 1.0f / 512);
    if (const auto* img = dynamic_cast<const Image*>(w)) {
      h.Add(img->sprite);
      AddColor(h, img->color);
      AddStep(h, img->fillAmount, 1.0f / 2048);
      // A button on the same object as the image is hashed here, since the branches below are
      // skipped once the image matches.
      if (const Button* b = w->gameObject().GetComponent<Button>()) {
        h.Add(b->pressed());
        h.Add(b->interactable);
      }
      if (const GameObject* parent = w->gameObject().parent())
        if (const DragControl* d = parent->GetComponent<DragControl>())
          AddStep(h, d->value.x, 1.0f / 1024);
    } else if (const auto* t = dynamic_cast<const Text*>(w)) {
      h.Add(t->text);
      AddColor(h, t->color);
      h.Add(t->fontSize);
      h.Add(static_cast<int>(t->align));
    } else if (const auto* toggle = dynamic_cast<const Toggle*>(w)) {
      h.Add(toggle->isOn);
      h.Add(toggle->interactable);
    } else if (const auto* button = dynamic_cast<const Button*>(w)) {
      h.Add(button->interactable);  // greys the labels below it
    }
  }

  // The overlay is not part of the gathered frame, so it is built afresh from the engine.
  const ServiceOverlay overlay = BuildServiceOverlay(engine);
  for (const OverlayItem& i : overlay.items) {
    AddRect(h, i.rect);
    h.Add(i.sprite);
    AddColor(h, i.color);
    h.Add(i.text);
  }
  return h.value();
}

}  // namespace sp::render
