// What the window build pays on the processor each frame before any drawing: one walk over the
// scene for the shapes and widgets to draw, for a scene of 10,000 shapes, against the same list
// of draws built from a plain array of the same placements. The fingerprint of the draws is
// printed beside it. The walk and the array take turns and are timed in the processor time of
// their thread: on a machine busy with other work the wall clock would also count the time the
// walk waited for a core, and a walk timed apart from its baseline would meet another load.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench_goal.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/render/frame_signature.h"
#include "platform/render/scene_view.h"
#include "platform/render/ui_view.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kShapes = 10000;

struct Placement {
  sp::Vec3 position;
  sp::Quat rotation;
  sp::Vec3 scale;
  sp::Color color;
};

sp::Vec3 PositionOf(int i) {
  return {static_cast<float>(i % 100) * 3.0f, 0.5f, static_cast<float>(i / 100) * 3.0f};
}

}  // namespace

int main() {
  sp::Log::SetEcho(false);
  // A course of 10,000 pieces in 100 groups of 100, a camera, and a few widgets.
  sp::Engine engine;
  sp::GameObject& cam = engine.CreateObject("Camera");
  cam.AddComponent<sp::Camera>();
  cam.transform().SetPosition({150, 20, -40});
  for (int g = 0; g < 100; ++g) {
    sp::GameObject& group = engine.CreateObject("Group");
    for (int j = 0; j < 100; ++j) {
      const int i = g * 100 + j;
      sp::GameObject& o = group.CreateChild("Piece");
      o.transform().SetPosition(PositionOf(i));
      auto& r = o.AddComponent<sp::MeshRenderer>();
      r.size = {2, 1, 2};
      r.material.color = {0.5f, 0.5f, 0.5f, 1};
    }
  }
  sp::GameObject& canvas = engine.CreateObject("Canvas");
  for (int i = 0; i < 20; ++i) canvas.CreateChild("Label").AddComponent<sp::Text>().text = "label";
  engine.RunFrameSeconds(1.0 / 60);

  std::uint64_t sink = 0;
  sp::render::FrameView frame;  // kept from frame to frame, as the window keeps it
  auto walkOnce = [&] {
    sp::render::CollectFrame(engine, 1280, 720, frame);
    sink += frame.scene.opaque.size() + frame.widgets.size();
  };
  walkOnce();
  const double signature =
      MedianNanos(51, [&] { sink += sp::render::FrameSignature(engine, frame, 1280, 720); });

  // The plain way: the same placements in an array, made into the same draws.
  std::vector<Placement> plain;
  for (int i = 0; i < kShapes; ++i)
    plain.push_back({PositionOf(i), sp::Quat{}, {2, 1, 2}, {0.5f, 0.5f, 0.5f, 1}});
  const sp::Vec3 eye{150, 20, -40};
  std::vector<sp::render::MeshDraw> draws;
  auto plainOnce = [&] {
    draws.clear();
    for (const Placement& p : plain) {
      sp::render::MeshDraw d;
      d.model = sp::render::Mat4::FromTRS(p.position, p.rotation, p.scale);
      d.color = p.color;
      d.distance = sp::Vec3::Distance(p.position, eye);
      draws.push_back(d);
    }
    sink += draws.size();
  };
  const auto [walk, baseline] = MedianCpuNanosInTurn(101, walkOnce, plainOnce);
  std::printf(
      "render: the fingerprint of those 10,000 draws (to skip frames that look the same) %.3f ms\n",
      signature / 1e6);
  // The walk takes about 1 ms on a quiet machine, about four times the plain array taking turns
  // with it; on a busy machine both slow down, so the walk is judged against the array.
  std::printf("render: the walk %s 1 ms\n", walk <= 1e6 ? "is within" : "takes more than");
  PrintGoal("scene-walk-10k", walk / 1e6, "ms", baseline / 1e6, "6x baseline",
            walk <= 6 * baseline);
  return sink == 0 ? 1 : 0;
}
