#pragma once

#include <vector>

#include "platform/engine/mesh_renderer.h"

namespace sp::render {

// The unit mesh of each MeshRenderer shape, filling -0.5..0.5 on every axis: triangles as six
// floats per corner (position, then the outward normal of the face).
//  Box       the cube.
//  Cylinder  round about the Y axis, flat ends at y = -0.5 and 0.5.
//  Wedge     flat underneath, rising along +Z from nothing at z = -0.5 to the full height at
//            z = 0.5, where it ends in an upright face (the ramp the physics builds).
//  Sphere    the ball of diameter 1.
std::vector<float> ShapeMesh(MeshRenderer::Shape shape);

}  // namespace sp::render
