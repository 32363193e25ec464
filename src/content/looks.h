#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/mesh_renderer.h"

namespace sp {

// Something a look stands beside its courses: a crate, a cone, a container, a water tank. Drawn
// from the renderer's shapes; it never touches the car.
struct LookProp {
  std::string name;
  MeshRenderer::Shape shape = MeshRenderer::Shape::Box;
  Vec3 size{1, 1, 1};
  Color colour;
};

// How a course looks: the sky and the ground far below, the colours of its road, ramps, bridges
// and hazards, and the props that stand beside it on the blocks that carry them.
struct Look {
  std::string name;
  Color skyTop{0.22f, 0.45f, 0.82f, 1};
  Color skyHorizon{0.78f, 0.85f, 0.9f, 1};
  Color ground{0.36f, 0.52f, 0.3f, 1};
  Color road{0.55f, 0.57f, 0.6f, 1};
  Color ramp{0.9f, 0.62f, 0.2f, 1};
  Color bridge{0.5f, 0.36f, 0.22f, 1};
  Color hazard = Color::Bytes(225, 55, 35);
  Color block{0.5f, 0.5f, 0.52f, 1};  // the blocks the props stand on
  std::vector<LookProp> props;
};

// The looks of data/looks.json, and the one a course gets when its file names none.
struct LookSet {
  std::vector<Look> looks;
  std::size_t fallback = 0;

  [[nodiscard]] const Look* Find(std::string_view name) const;
  [[nodiscard]] const Look& Default() const;
  // "\"a\", \"b\"": the names, for error messages.
  [[nodiscard]] std::string Names() const;
};

// One look, "plain", of the road and sky colours the game had before looks, with no props: what
// course files are read with where there is no looks file (tools, tests, the fuzz target).
const LookSet& PlainLooks();

// Reads the text of a looks file; gives false with `error` set ("looks.json: looks[1].sky: ...").
bool LoadLooksText(const std::string& json, const std::string& fileName, LookSet& looks,
                   std::string& error);

}  // namespace sp
