#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/picture.h"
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
  // Draws `frame`, gathered from `engine` for this size (CollectFrame).
  void Draw(const Engine& engine, const FrameView& frame, int width, int height);
  // The picture just drawn, RGBA rows from the top.
  std::vector<std::uint8_t> ReadPixels(int width, int height) const;

  // The 3D picture is drawn at this share of the window's size (from 0.25 to 1) and stretched
  // over it; widgets are drawn at full size.
  void SetSceneScale(float scale);
  // The sun's shadow map is this many texels across (a smaller map draws faster, blurrier).
  void SetShadowSize(int texels);

  struct Stats {
    int shapes = 0, widgets = 0, texts = 0;
    bool scene = false;  // the 3D picture was drawn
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
  void SetUpMeshPrograms(const SceneView& view);
  void DrawMesh(const MeshDraw& d);
  // The widgets' triangles of the frame, in drawing order (uiVertices_, uiCommands_, uiHash_).
  void GatherUi(const Engine& engine, const std::vector<const Widget*>& widgets, int width,
                int height);
  // Draws the gathered widgets into the layer unless it holds them already; false when there is
  // no layer to draw into.
  bool UpdateUiLayer(int width, int height);
  // Draws the gathered widgets into the bound target (marking the layer's tiles when into it).
  void DrawUiCommands(bool intoLayer);
  void DrawWidget(const Widget& w, const UiFit& fit);
  void DrawImage(const Image& img, Rect px, float alpha);
  void DrawToggleMark(const Toggle& t, Rect px, float alpha);
  void DrawText(const Text& t, Rect px, float alpha, float scale);
  void DrawLabel(const std::string& text, Rect px, float fontPixels, Color c, Text::Align align);
  void DrawOverlay(const ServiceOverlay& overlay, const UiFit& fit);
  void Queue(const std::vector<UiVertex>& vertices, unsigned texture, Scissor scissor);
  void Flush();
  void HashUi(const void* data, std::size_t n);
  // Widgets are drawn into a picture of their own, kept while they look the same, and laid over
  // the 3D picture only in the tiles that hold something.
  bool BindUiLayer(int width, int height);
  void MarkTiles(float x0, float y0, float x1, float y1);
  void CompositeUiLayer();

  void InitShadows();
  void ResizeShadows();
  // Binds the target the 3D picture is drawn into and clears its depth: the window itself at full
  // scale (gives false), else an offscreen picture of the scaled size (gives true).
  bool BindSceneTarget(int width, int height);
  // Stretches the offscreen 3D picture over the window, with the widgets' layer over it where the
  // layer holds something (`layer`: it is up to date).
  void PresentScene(int width, int height, bool layer);
  // A rectangle of the window (pixels from the top left) with the coordinates of the pictures
  // that cover the window, as two triangles.
  void AddQuad(float x0, float y0, float x1, float y1, std::vector<UiVertex>& out) const;
  // The layer's tiles that hold something (`marked` 1) or nothing (0), a quad per run in a row.
  void TileQuads(std::uint8_t marked, std::vector<UiVertex>& out) const;
  void DrawShadowMap(const SceneView& view);

  unsigned meshProgram_ = 0, glowProgram_ = 0, groundProgram_ = 0, skyProgram_ = 0, uiProgram_ = 0,
           depthProgram_ = 0, copyProgram_ = 0, overLayerProgram_ = 0;
  unsigned currentProgram_ = 0;
  unsigned shadowFbo_ = 0, shadowTexture_ = 0;
  int shadowSize_ = 1024, shadowTextureSize_ = 0;
  float sceneScale_ = 1;
  // The game's pictures of the engine being drawn (none: only the renderer's own shapes).
  const PictureBook* pictures_ = nullptr;
  unsigned sceneFbo_ = 0, sceneColour_ = 0, sceneDepth_ = 0;
  int sceneWidth_ = 0, sceneHeight_ = 0;
  // Whether a framebuffer could be drawn into, asked once when its pictures were made: in a
  // browser the question waits for the GPU to finish all the work sent before it.
  bool sceneComplete_ = false, layerComplete_ = false;
  Mat4 lightViewProj_;
  Mesh meshes_[4];
  Mesh ground_;
  unsigned skyVao_ = 0, skyVbo_ = 0;
  std::vector<UiVertex> skyVertices_;
  std::vector<UiVertex> quads_, layerQuads_;  // the window's final pass
  unsigned uiVao_ = 0, uiVbo_ = 0;
  std::vector<UiVertex> batch_;
  unsigned batchTexture_ = 0;
  Scissor batchScissor_;
  int width_ = 0, height_ = 0;
  struct UiCommand {
    std::size_t first = 0, count = 0;
    unsigned texture = 0;
    Scissor scissor;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // what it covers, window pixels from the top left
  };
  std::vector<UiVertex> uiVertices_;  // this frame's widgets, in drawing order
  std::vector<UiCommand> uiCommands_;
  std::uint64_t uiHash_ = 0, layerHash_ = 0, lastUiHash_ = 0;
  // Frames in a row that showed the same widgets as the one before. The layer is kept only for
  // widgets that stay put: widgets that change from frame to frame (a running clock) or a screen
  // shown for the first time are drawn straight onto the window, which spares them the layer's
  // clear and second pass, and spares the first picture after a launch the compiling of the
  // layer's shaders.
  int sameUiFrames_ = 0;
  static constexpr int kLayerAfterSameFrames = 2;
  unsigned layerFbo_ = 0, layerTexture_ = 0;
  int layerWidth_ = 0, layerHeight_ = 0;
  bool layerValid_ = false;
  static constexpr int kTile = 64;
  std::vector<std::uint8_t> tiles_;  // one per kTile square of the window: something drawn there
  int tilesX_ = 0, tilesY_ = 0;
  TextCache text_;
  Stats stats_;
};

}  // namespace sp::render
