#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/render/scene_view.h"
#include "platform/render/text_cache.h"
#include "platform/render/ui_view.h"

namespace sp::render {

struct ServiceOverlay;

// Draws one frame of the game with OpenGL 3.3 core: a sky, a ground far below the courses, every
// shown shape of the scene from the active camera with a directional light, then every shown
// widget over it. Needs a current OpenGL context for its whole life.
class GlRenderer {
 public:
  GlRenderer() = default;
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Compiles the shaders and makes the meshes; gives false with `error` set when it cannot.
  bool Init(std::string& error);
  void Draw(const Engine& engine, int width, int height);
  // The picture just drawn, RGBA rows from the top.
  std::vector<std::uint8_t> ReadPixels(int width, int height) const;

  struct Stats {
    int shapes = 0, widgets = 0, texts = 0;
  };
  [[nodiscard]] const Stats& stats() const { return stats_; }

 private:
  struct Mesh {
    unsigned vao = 0, vbo = 0;
    int count = 0;
  };
  struct UiVertex {
    float x, y, r, g, b, a, u, v;
  };
  struct Scissor {
    bool on = false;
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Scissor&) const = default;
  };

  Mesh MakeMesh(const std::vector<float>& positionsAndNormals);
  void DrawSceneShapes(const SceneView& view, float aspect);
  void DrawSky(const SceneView& view, float aspect);
  void DrawTransparent(const SceneView& view);
  void UseMeshProgram(const SceneView& view);
  void DrawMesh(const MeshDraw& d);
  void DrawUi(const Engine& engine, int width, int height);
  void DrawWidget(const Widget& w, const UiFit& fit);
  void DrawImage(const Image& img, Rect px, float alpha);
  void DrawToggleMark(const Toggle& t, Rect px, float alpha);
  void DrawText(const Text& t, Rect px, float alpha, float scale);
  void DrawLabel(const std::string& text, Rect px, float fontPixels, Color c, Text::Align align);
  void DrawOverlay(const ServiceOverlay& overlay, const UiFit& fit);
  void Queue(const std::vector<UiVertex>& vertices, unsigned texture, Scissor scissor);
  void Flush();

  void InitShadows();
  void DrawShadowMap(const SceneView& view);

  unsigned meshProgram_ = 0, skyProgram_ = 0, uiProgram_ = 0, depthProgram_ = 0;
  unsigned shadowFbo_ = 0, shadowTexture_ = 0;
  Mat4 lightViewProj_;
  Mesh meshes_[4];
  Mesh ground_;
  unsigned skyVao_ = 0;
  unsigned uiVao_ = 0, uiVbo_ = 0;
  std::vector<UiVertex> batch_;
  unsigned batchTexture_ = 0;
  Scissor batchScissor_;
  int width_ = 0, height_ = 0;
  TextCache text_;
  Stats stats_;
};

}  // namespace sp::render
