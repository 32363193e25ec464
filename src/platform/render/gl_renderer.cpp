/*
 * Turns one gathered frame into OpenGL calls: shadow map first, then the 3D scene, then the
 * widgets. The scene goes either straight to the window or into a smaller picture that is
 * stretched over it. The widgets become a list of triangles and draw commands with a running hash;
 * once the hash has stayed the same for enough frames, they are painted into a layer that is
 * reused until they change. A grid of tiles records where that layer holds something, so the final
 * pass can leave out the rest. Init must succeed before Draw, and both need the window's GL
 * context to be current.
 */
#include "platform/render/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/render/gl.h"
#include "platform/render/service_overlay.h"
#include "platform/render/shader_sources.h"
#include "platform/render/shape_meshes.h"
#include "platform/render/sprite_shapes.h"

namespace sp::render {
namespace {

// Sunlight from high up, behind the left shoulder of a camera that looks along +Z.
const Vec3 kLightDir = Vec3{0.35f, -0.85f, 0.4f}.Normalized();
// The plain background of a frame without a camera; with one, the sky's colours come from the
// view.
constexpr Vec3 kHorizon{0.78f, 0.85f, 0.9f};
constexpr float kGroundHeight = -30;
// The sun's shadows cover a square twice this many metres across, from a little behind the car
// the camera chases to the road well ahead of it: what is nearby casts a sharp shadow, and no
// pixel beyond pays for looking one up.
constexpr float kShadowHalf = 18;
constexpr float kShadowAhead = 14;  // the square's centre, metres along the view from the eye
// How deep the shadow map reaches along the light. DrawShadowMap puts the light half of this
// before the centre, so shapes up to 80 units on either side of it along the light can cast a
// shadow.
constexpr float kShadowDepth = 160;
// The sky's grid: columns across and rows up the picture (the sky changes mostly upwards).
constexpr int kSkyColumns = 4;
// With four columns the grid has 64 cells, which is 384 vertices rebuilt for each frame with a
// camera.
constexpr int kSkyRows = 16;

Vec3 Rgb(Color c) { return {c.r, c.g, c.b}; }
Vec3 Mix(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

// The sky's colour looking along `dir` (a unit vector): from the horizon's colour up to the top's,
// quickly near the horizon, and a soft glow around the sun.
Vec3 SkyColour(Vec3 dir, Vec3 top, Vec3 horizon) {
  // An exponent below 1 makes the colour climb fast just above the horizon: at dir.y = 0.1 the mix
  // is already about 0.28. Below the horizon the power would get a negative base, so the horizon's
  // colour is kept.
  Vec3 c = dir.y >= 0 ? Mix(horizon, top, std::pow(dir.y, 0.55f)) : horizon;
  // Clamped at zero because the even power below would otherwise turn -1 into 1 and put a second
  // glow opposite the sun.
  const float sun = std::max(dir.Dot(kLightDir * -1.0f), 0.0f);
  const float glow = std::pow(sun, 12.0f) * 0.12f;
  return c + Vec3{1.0f, 0.9f, 0.7f} * glow;
}
// Half the side of the ground square. The mesh is built once around the world's origin and does
// not follow the camera.
constexpr float kGroundHalf = 2000;

// A shader of shaders/ after the version line and definitions of the graphics API: the desktop's
// OpenGL 3.3 core, or the browser's OpenGL ES 3.00.
#if defined(__EMSCRIPTEN__)
constexpr const char* kPreamble = shaders::kWebGlsl;
#else
// Compile passes this as the first string, because GLSL accepts a version line only ahead of other
// code.
constexpr const char* kPreamble = shaders::kDesktopGlsl;
#endif

// Joins the preamble, the defines and the source into one shader. Gives 0 on failure with `error`
// set; the compiler's log is cut to what fits in 1024 bytes. Each define must end with a newline,
// or it would run into the source's first line.
unsigned Compile(unsigned kind, const char* source, std::string& error, const char* defines) {
  unsigned s = glCreateShader(kind);
  const char* parts[] = {kPreamble, defines, source};
  glShaderSource(s, 3, parts, nullptr);
  glCompileShader(s);
  int ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok == 0) {
    char log[1024] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string("shader does not compile: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// `defines` go between the version line and the shader (to build a variant of it).
unsigned Link(const char* vertex, const char* fragment, std::string& error,
              const char* defines = "") {
  // Gives a program the caller must delete, or 0 with `error` set. On each failing path the
  // objects made so far are deleted first.
  unsigned vs = Compile(GL_VERTEX_SHADER, vertex, error, defines);
  if (vs == 0) return 0;
  unsigned fs = Compile(GL_FRAGMENT_SHADER, fragment, error, defines);
  if (fs == 0) {
    glDeleteShader(vs);
    return 0;
  }
  unsigned p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Attached shaders are only marked for deletion here; GL frees them together with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  int ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (ok == 0) {
    char log[1024] = {};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error = std::string("shaders do not link: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// A name the program does not use gives -1, and GL ignores a value set at -1. That lets variants
// built from the same source be given the same set of values.
int Uniform(unsigned program, const char* name) { return glGetUniformLocation(program, name); }

// glUniform acts on the program in use, so `program` must already be the current one.
void SetVec3(unsigned program, const char* name, Vec3 v) {
  glUniform3f(Uniform(program, name), v.x, v.y, v.z);
}

// An empty RGBA picture of `w` x `h` to draw into, read back with `filter`.
void AllocatePicture(unsigned texture, int w, int h, int filter) {
  // Leaves the texture bound to the active unit. Calling it again for the same texture replaces
  // the storage, and the old contents are lost.
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The default minifying filter expects mipmaps. Only level 0 exists here, so without this the
  // texture would count as incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

Color Tinted(Color c, float alpha) { return {c.r, c.g, c.b, c.a * alpha}; }

// The look of a control that cannot be used now: greyed and faded.
Color Disabled(Color c) {
  // Pulls each channel 70% of the way to the average: opaque red (1, 0, 0, 1) becomes about (0.53,
  // 0.23, 0.23, 0.55).
  float grey = (c.r + c.g + c.b) / 3;
  return {grey * 0.7f + c.r * 0.3f, grey * 0.7f + c.g * 0.3f, grey * 0.7f + c.b * 0.3f,
          c.a * 0.55f};
}

// Searches from the object upwards, so icons and labels inside a control take on its look. The
// nearest Button or Toggle decides alone: an enabled button inside a disabled toggle still counts
// as enabled.
bool ControlDisabled(const GameObject& o) {
  for (const GameObject* p = &o; p != nullptr; p = p->parent()) {
    if (const Button* b = p->GetComponent<Button>()) return !b->interactable;
    if (const Toggle* t = p->GetComponent<Toggle>()) return !t->interactable;
  }
  return false;
}

}  // namespace

// The GL context must still be current here. GL ignores the name 0 in these calls, so targets that
// were never needed, such as the scaled scene picture, take no check.
GlRenderer::~GlRenderer() {
  for (Mesh& m : meshes_) {
    glDeleteBuffers(1, &m.vbo);
    glDeleteVertexArrays(1, &m.vao);
  }
  glDeleteBuffers(1, &ground_.vbo);
  glDeleteVertexArrays(1, &ground_.vao);
  glDeleteVertexArrays(1, &skyVao_);
  glDeleteBuffers(1, &skyVbo_);
  glDeleteBuffers(1, &uiVbo_);
  glDeleteFramebuffers(1, &layerFbo_);
  glDeleteTextures(1, &layerTexture_);
  glDeleteVertexArrays(1, &uiVao_);
  glDeleteProgram(meshProgram_);
  glDeleteProgram(glowProgram_);
  glDeleteProgram(groundProgram_);
  glDeleteProgram(skyProgram_);
  glDeleteProgram(uiProgram_);
  glDeleteProgram(depthProgram_);
  glDeleteProgram(copyProgram_);
  glDeleteProgram(overLayerProgram_);
  glDeleteFramebuffers(1, &shadowFbo_);
  glDeleteTextures(1, &shadowTexture_);
  glDeleteFramebuffers(1, &sceneFbo_);
  glDeleteTextures(1, &sceneColour_);
  glDeleteRenderbuffers(1, &sceneDepth_);
}

// Takes effect at the next BindSceneTarget, which reallocates the picture only if the rounded size
// changes.
void GlRenderer::SetSceneScale(float scale) { sceneScale_ = std::clamp(scale, 0.25f, 1.0f); }

// Only notes the wish; ResizeShadows reallocates the map when the next shadow map is drawn.
void GlRenderer::SetShadowSize(int texels) { shadowSize_ = std::clamp(texels, 128, 4096); }

// Binds where the 3D picture goes and sets the viewport to match. True means the scaled offscreen
// picture is bound and PresentScene must bring it to the window; false means the window itself is.
// At scale 0.5 a 1280 x 720 window gets a picture of 640 x 360.
bool GlRenderer::BindSceneTarget(int width, int height) {
  // At least one pixel each way, because a target of zero size cannot be drawn to.
  const int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * sceneScale_)));
  const int h =
      std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * sceneScale_)));
  // Only depth is cleared: the sky covers every pixel no shape does.
  auto onWindow = [&] {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glClear(GL_DEPTH_BUFFER_BIT);
    return false;
  };
  // At full size, drawing straight to the window saves the copy.
  if (w >= width && h >= height) return onWindow();
  if (sceneFbo_ == 0) {
    glGenFramebuffers(1, &sceneFbo_);
    glGenTextures(1, &sceneColour_);
    glGenRenderbuffers(1, &sceneDepth_);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
  if (w != sceneWidth_ || h != sceneHeight_) {
    // A texture, stretched over the window as one textured quad: a software rasteriser draws
    // that quicker than a scaling blit between framebuffers.
    AllocatePicture(sceneColour_, w, h, GL_LINEAR);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColour_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
    // The size is remembered even when the target turns out incomplete, so a failing size is not
    // allocated again each frame. The completeness result holds until the size changes.
    sceneWidth_ = w;
    sceneHeight_ = h;
    sceneComplete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  // No offscreen picture here: draw at full size.
  if (!sceneComplete_) return onWindow();
  glViewport(0, 0, w, h);
  glClear(GL_DEPTH_BUFFER_BIT);
  return true;
}

// Brings the offscreen 3D picture to the window. With `layer`, marked tiles are drawn by the
// program that reads both pictures and unmarked ones by the plain copy; together the two lists
// cover the window without overlap. Without it, one quad copies the whole picture.
void GlRenderer::PresentScene(int width, int height, bool layer) {
  // The window's every pixel is written once: the stretched 3D picture, with the widgets' layer
  // laid over it in the same pass where the layer holds something (no second pass blending the
  // layer over the window).
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  quads_.clear();
  layerQuads_.clear();
  if (layer) {
    TileQuads(1, layerQuads_);
    TileQuads(0, quads_);
  } else {
    AddQuad(0, 0, w, h, quads_);
  }
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  // Unit 0 is selected last and stays active, since later texture binds go to whichever unit is
  // active.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, layerTexture_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, sceneColour_);
  for (auto [program, vertices] :
       {std::pair{copyProgram_, &quads_}, std::pair{overLayerProgram_, &layerQuads_}}) {
    // With no marked tile, or with every tile marked, one of the lists is empty and its program
    // switch is saved.
    if (vertices->empty()) continue;
    glUseProgram(program);
    glUniform2f(Uniform(program, "uScreen"), w, h);
    glUniform1i(Uniform(program, "uTexture"), 0);
    glUniform1i(Uniform(program, "uLayer"), 1);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices->size() * sizeof(UiVertex)),
                 vertices->data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<int>(vertices->size()));
  }
  glBindVertexArray(0);
}

// Appends two triangles covering a window rectangle, with picture coordinates for a picture that
// spans the whole window. The vertex colour is white so it leaves the picture's colour unweighted.
void GlRenderer::AddQuad(float x0, float y0, float x1, float y1, std::vector<UiVertex>& out) const {
  // Window pixels from the top left; the pictures' rows count from the bottom.
  const float w = static_cast<float>(width_), h = static_cast<float>(height_);
  // The vertical coordinate is turned over: in a window 720 high, y = 180 reads the picture at
  // 0.75. width_ and height_ must be those of the current frame.
  const float u0 = x0 / w, u1 = x1 / w, v0 = 1 - y0 / h, v1 = 1 - y1 / h;
  out.push_back({x0, y0, 1, 1, 1, 1, u0, v0});
  out.push_back({x1, y0, 1, 1, 1, 1, u1, v0});
  out.push_back({x1, y1, 1, 1, 1, 1, u1, v1});
  out.push_back({x0, y0, 1, 1, 1, 1, u0, v0});
  out.push_back({x1, y1, 1, 1, 1, 1, u1, v1});
  out.push_back({x0, y1, 1, 1, 1, 1, u0, v1});
}

// Covers the tiles whose mark equals `marked`, row by row. A row of marks 0 1 1 0 1 gives two
// quads for marked = 1, tiles 1 to 2 and tile 4, and two for marked = 0.
void GlRenderer::TileQuads(std::uint8_t marked, std::vector<UiVertex>& out) const {
  const float w = static_cast<float>(width_), h = static_cast<float>(height_);
  for (int ty = 0; ty < tilesY_; ++ty) {
    for (int tx = 0; tx < tilesX_;) {
      if (tiles_[static_cast<std::size_t>(ty * tilesX_ + tx)] != marked) {
        ++tx;
        continue;
      }
      int end = tx;  // a run of such tiles in the row is one quad
      while (end < tilesX_ && tiles_[static_cast<std::size_t>(ty * tilesX_ + end)] == marked) ++end;
      // The tile counts are rounded up, so the last column and row can reach past the window and
      // are cut at its edge.
      AddQuad(static_cast<float>(tx * kTile), static_cast<float>(ty * kTile),
              std::min(static_cast<float>(end * kTile), w),
              std::min(static_cast<float>((ty + 1) * kTile), h), out);
      tx = end;
    }
  }
}

// Uploads triangles of six floats a vertex, position then normal, and records the layout in a
// vertex array. The buffers belong to the returned mesh and must be deleted by its holder, as the
// destructor does.
GlRenderer::Mesh GlRenderer::MakeMesh(const std::vector<float>& data) {
  Mesh m;
  glGenVertexArrays(1, &m.vao);
  glGenBuffers(1, &m.vbo);
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  // The attribute remembers the buffer bound at this moment, so the bind above has to come first.
  // Locations 0 and 1 must match the inputs of the mesh and depth shaders.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                        reinterpret_cast<const void*>(3 * sizeof(float)));
  m.count = static_cast<int>(data.size() / 6);
  glBindVertexArray(0);
  return m;
}

// Builds the programs, the shape meshes and the shared vertex layouts. The first shader failure
// ends it with `error` set; programs already built are left for the destructor.
bool GlRenderer::Init(std::string& error) {
  meshProgram_ = Link(shaders::kMeshVert, shaders::kMeshFrag, error);
  if (meshProgram_ == 0) return false;
  // The lit, glowing and ground programs come from the same two sources and differ only in the
  // define.
  glowProgram_ = Link(shaders::kMeshVert, shaders::kMeshFrag, error, "#define GLOW\n");
  if (glowProgram_ == 0) return false;
  groundProgram_ = Link(shaders::kMeshVert, shaders::kMeshFrag, error, "#define GROUND\n");
  if (groundProgram_ == 0) return false;
  skyProgram_ = Link(shaders::kSkyVert, shaders::kSkyFrag, error);
  if (skyProgram_ == 0) return false;
  uiProgram_ = Link(shaders::kUiVert, shaders::kUiFrag, error);
  if (uiProgram_ == 0) return false;
  depthProgram_ = Link(shaders::kDepthVert, shaders::kDepthFrag, error);
  if (depthProgram_ == 0) return false;
  copyProgram_ = Link(shaders::kUiVert, shaders::kCopyFrag, error);
  if (copyProgram_ == 0) return false;
  overLayerProgram_ = Link(shaders::kUiVert, shaders::kCopyFrag, error, "#define OVER_LAYER\n");
  if (overLayerProgram_ == 0) return false;
  // Shadows are optional: a failure there leaves shadowFbo_ at 0 and does not fail Init.
  InitShadows();
  for (auto shape : {MeshRenderer::Shape::Box, MeshRenderer::Shape::Cylinder,
                     MeshRenderer::Shape::Wedge, MeshRenderer::Shape::Sphere})
    meshes_[static_cast<int>(shape)] = MakeMesh(ShapeMesh(shape));
  // Two triangles with upward normals, already in world coordinates.
  const float g = kGroundHalf, y = kGroundHeight;
  ground_ = MakeMesh({-g, y, -g, 0, 1, 0, -g, y, g, 0, 1, 0, g, y, g,  0, 1, 0,
                      -g, y, -g, 0, 1, 0, g,  y, g, 0, 1, 0, g, y, -g, 0, 1, 0});
  // The sky's grid and the widgets share one vertex layout (the sky leaves the picture
  // coordinates unread).
  for (auto [vao, vbo] : {std::pair{&skyVao_, &skyVbo_}, std::pair{&uiVao_, &uiVbo_}}) {
    glGenVertexArrays(1, vao);
    glGenBuffers(1, vbo);
    glBindVertexArray(*vao);
    glBindBuffer(GL_ARRAY_BUFFER, *vbo);
    glEnableVertexAttribArray(0);
    // A UiVertex is read as eight floats: position at 0, colour at 2, picture coordinates at 6.
    // Changing the struct's order or types means changing these offsets too.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<const void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<const void*>(6 * sizeof(float)));
  }
  glBindVertexArray(0);
  text_.Open();
  return true;
}

// Draws one frame into the window's back buffer, leaving the presenting to the caller. The order
// matters: the shadow map is read by the scene's shaders, and the widgets' hash must be complete
// before the choice between layer and direct drawing.
void GlRenderer::Draw(const Engine& engine, const FrameView& frame, int width, int height) {
  stats_ = {};
  width_ = width;
  height_ = height;
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  // A window of height 0 must not divide by zero.
  const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
  const SceneView& view = frame.scene;
  bool offscreen = false;
  if (view.hasCamera) {
    stats_.scene = true;
    // Near shapes first, then the ground and the sky behind them: the depth test then skips the
    // pixels that are covered, which matters with a software renderer.
    DrawShadowMap(view);
    // Comes after the shadow map, which leaves its own small viewport behind; this call sets both
    // target and viewport again.
    offscreen = BindSceneTarget(width, height);
    DrawSceneShapes(view, aspect);
    DrawSky(view, aspect);
    // Last of the 3D picture, because these shapes blend with the ground and sky behind them.
    DrawTransparent(view);
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(kHorizon.x, kHorizon.y, kHorizon.z, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  GatherUi(engine, frame.widgets, width, height);
  // Counts how many frames in a row repeated the one before: a changed hash gives 0, the next
  // equal one 1. Widgets that move each frame therefore stay below the threshold and do not pay
  // for painting a layer and then copying it.
  sameUiFrames_ = uiHash_ == lastUiHash_ ? sameUiFrames_ + 1 : 0;
  lastUiHash_ = uiHash_;
  // UpdateUiLayer is tried last because it binds another framebuffer. When it succeeds, both paths
  // below bind the window again; when it fails, it has done so itself.
  const bool layer = sameUiFrames_ >= kLayerAfterSameFrames && !uiCommands_.empty() &&
                     UpdateUiLayer(width, height);
  if (offscreen) {
    PresentScene(width, height, layer);
  } else if (layer) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    CompositeUiLayer();
  }
  // Without an offscreen picture the widgets are drawn straight over the 3D picture.
  if (!layer && !uiCommands_.empty()) DrawUiCommands(false);
  glBindVertexArray(0);
  text_.EndFrame();
}

// Gives the map the size asked for. The texture object stays the same, so its filters and its
// place in the framebuffer are kept; the new contents are undefined until DrawShadowMap clears
// them.
void GlRenderer::ResizeShadows() {
  if (shadowTextureSize_ == shadowSize_) return;
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize_, shadowSize_, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  shadowTextureSize_ = shadowSize_;
}

// Makes the depth texture and framebuffer of the shadow map and finds out whether the driver can
// draw into them.
void GlRenderer::InitShadows() {
  glGenTextures(1, &shadowTexture_);
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  // The smallest map, only for the check below: the first frame with a 3D picture sizes the map
  // for its quality. A map of full size made here stays resident unused while a menu shows
  // (4 MB at 1024 texels).
  constexpr int kCheckTexels = 128;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kCheckTexels, kCheckTexels, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  shadowTextureSize_ = kCheckTexels;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // A lookup now compares a given depth with the stored one and returns how much passes, 1 meaning
  // nothing nearer to the light, instead of returning the depth itself.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
  const GLenum none = GL_NONE;  // glDrawBuffer is not in OpenGL ES
  // There is only a depth attachment. Desktop OpenGL 3.3 calls a framebuffer incomplete when its
  // draw or read buffer names an attachment it lacks.
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    // Without a depth target the scene is drawn without shadows.
    glDeleteFramebuffers(1, &shadowFbo_);
    // The 0 is the mark for no shadows: DrawShadowMap returns at once and the mesh programs get
    // uShadows = 0.
    shadowFbo_ = 0;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Draws the opaque shapes' depths as seen from the sun and leaves lightViewProj_ for
// SetUpMeshPrograms, which must run after it.
void GlRenderer::DrawShadowMap(const SceneView& view) {
  if (shadowFbo_ == 0) return;
  ResizeShadows();
  const int size = shadowTextureSize_;
  // Centred a little ahead of the camera, on a grid of whole shadow texels so the edges do not
  // crawl while the camera moves.
  Vec3 centre = view.eye + view.rotation.Rotate({0, 0, 1}) * kShadowAhead;
  // The light's direction is fixed, so this rotation is the same each frame and the texel grid
  // below does not turn with the camera.
  const Quat lightRotation = Quat::LookRotation(kLightDir, {0, 0, 1});
  // At 1024 texels this is 36 / 1024, about 0.035 units.
  const float texel = 2 * kShadowHalf / static_cast<float>(size);
  // The rounding has to happen along the map's own axes, so the centre is turned into the light's
  // frame and back. At 1024 texels a local x of 10 becomes 284 texels, or 9.984.
  Vec3 local = lightRotation.Inverse().Rotate(centre);
  local.x = std::round(local.x / texel) * texel;
  local.y = std::round(local.y / texel) * texel;
  centre = lightRotation.Rotate(local);
  // Moved back half the depth, so the centre lies in the middle of the range. The matrix below,
  // stored by columns, maps 18 units sideways to 1 and depths 0 to 160 to -1 to 1.
  const Vec3 lightEye = centre - kLightDir * (kShadowDepth / 2);
  Mat4 ortho;
  ortho.m = {
      1 / kShadowHalf, 0, 0, 0, 0, 1 / kShadowHalf, 0, 0, 0, 0, 2 / kShadowDepth, 0, 0, 0, -1, 1};
  lightViewProj_ = ortho * Mat4::View(lightEye, lightRotation);

  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, size, size);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  // Pushed back a little by slope, so a lit face does not shadow itself in speckles.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 4.0f);
  glUseProgram(depthProgram_);
  glUniformMatrix4fv(Uniform(depthProgram_, "uLightViewProj"), 1, GL_FALSE,
                     lightViewProj_.m.data());
  const int model = Uniform(depthProgram_, "uModel");
  for (const MeshDraw& d : view.opaque) {
    // Glowing shapes cast no shadow. Transparent shapes and the ground are not in this list and
    // cast none either.
    if (d.emissive) continue;
    const Mesh& m = meshes_[static_cast<int>(d.shape)];
    glUniformMatrix4fv(model, 1, GL_FALSE, d.model.m.data());
    glBindVertexArray(m.vao);
    glDrawArrays(GL_TRIANGLES, 0, m.count);
  }
  // Left on, the offset would also shift the depths of the scene drawn next.
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindVertexArray(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Fills the pixels the shapes and the ground left open, so it has to run after DrawSceneShapes and
// with the same target bound.
void GlRenderer::DrawSky(const SceneView& view, float aspect) {
  // The colour is worked out at the grid's corners here; the pixels only blend them, which costs
  // a software rasteriser next to nothing.
  const float tanY = std::tan(view.fieldOfView * Quat::kDegToRad / 2);
  // Half the width of the picture at distance 1 from the eye. With a field of view of 60 degrees
  // and an aspect of 16:9, tanY is about 0.58 and tanX about 1.03; a corner's ray is the forward
  // axis plus these shares of right and up.
  const float tanX = tanY * aspect;
  const Vec3 right = view.rotation.Rotate({1, 0, 0});
  const Vec3 up = view.rotation.Rotate({0, 1, 0});
  const Vec3 forward = view.rotation.Rotate({0, 0, 1});
  const Vec3 top = Rgb(view.skyTop), horizon = Rgb(view.skyHorizon);
  auto corner = [&](int column, int row) {
    // Column 0 lies at -1, the picture's left edge, column 1 at -0.5 and column 4 at 1; rows go
    // from -1 at the bottom to 1 in the same way.
    const float x = -1 + 2 * static_cast<float>(column) / kSkyColumns;
    const float y = -1 + 2 * static_cast<float>(row) / kSkyRows;
    const Vec3 c =
        SkyColour((forward + right * (x * tanX) + up * (y * tanY)).Normalized(), top, horizon);
    return UiVertex{x, y, c.x, c.y, c.z, 1, 0, 0};
  };
  skyVertices_.clear();
  for (int row = 0; row < kSkyRows; ++row)
    for (int column = 0; column < kSkyColumns; ++column) {
      // Shared corners are worked out again for each cell; equal inputs give equal values, so no
      // seams show between cells.
      const UiVertex a = corner(column, row), b = corner(column + 1, row),
                     c = corner(column + 1, row + 1), d = corner(column, row + 1);
      skyVertices_.insert(skyVertices_.end(), {a, b, c, a, c, d});
    }
  glEnable(GL_DEPTH_TEST);
  // The depth buffer was cleared to 1, and a sky lying at exactly that depth would fail GL_LESS.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glUseProgram(skyProgram_);
  glBindVertexArray(skyVao_);
  glBindBuffer(GL_ARRAY_BUFFER, skyVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(skyVertices_.size() * sizeof(UiVertex)),
               skyVertices_.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<int>(skyVertices_.size()));
  glBindVertexArray(0);
  // Must be switched back on: glClear obeys the depth mask, so the next frame's depth clear would
  // otherwise do nothing.
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
}

// Gives the three mesh programs this frame's camera, light and shadow values. It runs before the
// opaque and again before the transparent shapes, because DrawSky switches programs in between
// without updating currentProgram_.
void GlRenderer::SetUpMeshPrograms(const SceneView& view) {
  const Mat4 viewProj = view.projection * view.view;
  for (unsigned p : {meshProgram_, glowProgram_, groundProgram_}) {
    glUseProgram(p);
    glUniformMatrix4fv(Uniform(p, "uViewProj"), 1, GL_FALSE, viewProj.m.data());
    SetVec3(p, "uEye", view.eye);
    SetVec3(p, "uLightDir", kLightDir);
    SetVec3(p, "uHorizon", Rgb(view.skyHorizon));
    glUniformMatrix4fv(Uniform(p, "uLightViewProj"), 1, GL_FALSE, lightViewProj_.m.data());
    glUniform1i(Uniform(p, "uShadows"), shadowFbo_ != 0 ? 1 : 0);
    glUniform1i(Uniform(p, "uShadow"), 1);
  }
  // The loop ends with the ground program in use. Recording that keeps DrawMesh from skipping a
  // switch it needs.
  currentProgram_ = groundProgram_;
  glActiveTexture(GL_TEXTURE1);
  // Unit 1 is the one uShadow names. PresentScene puts the widgets' layer on the same unit, so the
  // map is bound anew each time.
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  glActiveTexture(GL_TEXTURE0);
}

// Draws one shape with the lit or glowing program. SetUpMeshPrograms must have run since another
// program was last used, and depth and blend states are the caller's.
void GlRenderer::DrawMesh(const MeshDraw& d) {
  const unsigned p = d.emissive ? glowProgram_ : meshProgram_;
  if (p != currentProgram_) {
    glUseProgram(p);
    currentProgram_ = p;
  }
  const Mesh& m = meshes_[static_cast<int>(d.shape)];
  glUniformMatrix4fv(Uniform(p, "uModel"), 1, GL_FALSE, d.model.m.data());
  glUniform4f(Uniform(p, "uColor"), d.color.r, d.color.g, d.color.b, d.color.a);
  glBindVertexArray(m.vao);
  glDrawArrays(GL_TRIANGLES, 0, m.count);
  ++stats_.shapes;
}

// Draws the opaque shapes and then the ground into the bound target. Culling is off, so both sides
// of a triangle show and the meshes' winding does not matter.
void GlRenderer::DrawSceneShapes(const SceneView& view, float /*aspect*/) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  SetUpMeshPrograms(view);
  // Pointers are sorted instead of the draws themselves: the view is const, and moving pointers is
  // cheaper. They stay valid because the view's list does not change during the call.
  std::vector<const MeshDraw*> order;
  order.reserve(view.opaque.size());
  for (const MeshDraw& d : view.opaque) order.push_back(&d);
  // Near to far, so the depth test skips covered pixels; lit shapes and glowing ones apart, so
  // the program changes once.
  std::sort(order.begin(), order.end(), [](const MeshDraw* a, const MeshDraw* b) {
    if (a->emissive != b->emissive) return !a->emissive;
    return a->distance < b->distance;
  });
  for (const MeshDraw* d : order) DrawMesh(*d);

  // Not drawn through DrawMesh, which picks only the lit or glowing program and a mesh from
  // meshes_. The ground is also left out of the shape count.
  MeshDraw ground;
  ground.color = view.ground;
  glUseProgram(groundProgram_);
  currentProgram_ = groundProgram_;
  glUniformMatrix4fv(Uniform(groundProgram_, "uModel"), 1, GL_FALSE, ground.model.m.data());
  // Alpha is fixed at 1, whatever the view's ground colour holds.
  glUniform4f(Uniform(groundProgram_, "uColor"), ground.color.r, ground.color.g, ground.color.b, 1);
  glBindVertexArray(ground_.vao);
  glDrawArrays(GL_TRIANGLES, 0, ground_.count);
  glBindVertexArray(0);
}

// Blends the see-through shapes in the order the view lists them. Nothing is sorted here, and with
// blending that order shows in the picture.
void GlRenderer::DrawTransparent(const SceneView& view) {
  if (view.transparent.empty()) return;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Opaque shapes still hide these, but they write no depth, so one see-through shape does not cut
  // away another drawn later behind it.
  glDepthMask(GL_FALSE);
  SetUpMeshPrograms(view);
  for (const MeshDraw& d : view.transparent) DrawMesh(d);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

// Rebuilds the widgets' vertices, commands and hash from nothing each frame. No GL drawing happens
// here; Draw decides afterwards how the result reaches the window.
void GlRenderer::GatherUi(const Engine& engine, const std::vector<const Widget*>& widgets,
                          int width, int height) {
  pictures_ = engine.FindService<PictureBook>();
  // The widgets' triangles are gathered first; only when they differ from the last drawn ones
  // are they drawn again, into the layer.
  uiVertices_.clear();
  uiCommands_.clear();
  // Starting from the same value each frame is what lets equal contents give equal hashes.
  uiHash_ = 1469598103934665603ull;
  // The size is part of the hash, so a resized window counts as changed widgets.
  HashUi(&width, sizeof width);
  HashUi(&height, sizeof height);
  const UiFit fit = UiFit::For(width, height, engine.uiScreen());
  // The list's order is the painting order: later widgets cover earlier ones, and the service
  // overlay comes on top of them.
  for (const Widget* w : widgets) DrawWidget(*w, fit);
  DrawOverlay(BuildServiceOverlay(engine, width, height), fit);
  // The last batch is still open at this point; without this it would be neither drawn nor hashed.
  Flush();
}

// Makes the layer show the current widgets and leaves its framebuffer bound. False means there is
// no usable layer and the window is bound instead.
bool GlRenderer::UpdateUiLayer(int width, int height) {
  if (!BindUiLayer(width, height)) return false;
  // BindUiLayer clears layerValid_ after a resize, so it has to run before this test.
  if (layerValid_ && layerHash_ == uiHash_) return true;
  // Fully transparent, so pixels no widget touches let the 3D picture through.
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  // Marks from the previous contents must go, or tiles that are now empty would still be
  // composited.
  std::fill(tiles_.begin(), tiles_.end(), std::uint8_t{0});
  DrawUiCommands(true);
  layerHash_ = uiHash_;
  layerValid_ = true;
  return true;
}

// Draws the gathered commands in order into whatever framebuffer is bound. With `intoLayer` it
// also marks the tiles each command touches; drawing straight to the window needs no marks.
void GlRenderer::DrawUiCommands(bool intoLayer) {
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glUseProgram(uiProgram_);
  glUniform2f(Uniform(uiProgram_, "uScreen"), static_cast<float>(width_),
              static_cast<float>(height_));
  glUniform1i(Uniform(uiProgram_, "uTexture"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  // Colour over what is there; the coverage adds up as the layer's alpha, so the layer holds
  // colours already weighted by it.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVertices_.size() * sizeof(UiVertex)),
               uiVertices_.data(), GL_STREAM_DRAW);
  for (const UiCommand& c : uiCommands_) {
    if (c.scissor.on) {
      glEnable(GL_SCISSOR_TEST);
      // GL refuses a negative width or height and would keep the previous box, so they are held at
      // 0, which draws nothing.
      glScissor(c.scissor.x, c.scissor.y, std::max(c.scissor.w, 0), std::max(c.scissor.h, 0));
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    // Texture 0 stands for plain coloured triangles, as for shapes and panels; text brings a
    // texture of its own.
    glUniform1i(Uniform(uiProgram_, "uTextured"), c.texture != 0 ? 1 : 0);
    glBindTexture(GL_TEXTURE_2D, c.texture);
    glDrawArrays(GL_TRIANGLES, static_cast<int>(c.first), static_cast<int>(c.count));
    // A command clipped away entirely has an empty or inverted box. MarkTiles would clamp it to an
    // edge tile and mark that for nothing.
    if (intoLayer && c.x1 > c.x0 && c.y1 > c.y0) MarkTiles(c.x0, c.y0, c.x1, c.y1);
  }
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
}

// Makes the layer on first use and gives it the window's size. It is shown pixel for pixel, so it
// needs no smoothing.
bool GlRenderer::BindUiLayer(int width, int height) {
  if (layerFbo_ == 0) {
    glGenFramebuffers(1, &layerFbo_);
    glGenTextures(1, &layerTexture_);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, layerFbo_);
  if (width != layerWidth_ || height != layerHeight_) {
    AllocatePicture(layerTexture_, width, height, GL_NEAREST);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, layerTexture_, 0);
    layerWidth_ = width;
    layerHeight_ = height;
    // New storage has undefined contents, so the old hash must not count as a match.
    layerValid_ = false;
    // Rounded up, so a partly covered tile at the right or bottom edge has a mark of its own.
    tilesX_ = (width + kTile - 1) / kTile;
    tilesY_ = (height + kTile - 1) / kTile;
    tiles_.assign(static_cast<std::size_t>(tilesX_ * tilesY_), 0);
    layerComplete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  if (!layerComplete_) {
    // Without an offscreen picture the widgets are drawn straight over the 3D picture.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return false;
  }
  glViewport(0, 0, width, height);
  return true;
}

// Marks each tile the box touches. A box ending exactly on a tile's edge marks the next tile too;
// such a tile costs a little drawing but loses nothing.
void GlRenderer::MarkTiles(float x0, float y0, float x1, float y1) {
  // With no tiles the upper bound of the clamps would be -1, below the lower one, which std::clamp
  // does not allow.
  if (tiles_.empty()) return;
  const int tx0 = std::clamp(static_cast<int>(std::floor(x0)) / kTile, 0, tilesX_ - 1);
  const int tx1 = std::clamp(static_cast<int>(std::ceil(x1)) / kTile, 0, tilesX_ - 1);
  const int ty0 = std::clamp(static_cast<int>(std::floor(y0)) / kTile, 0, tilesY_ - 1);
  const int ty1 = std::clamp(static_cast<int>(std::ceil(y1)) / kTile, 0, tilesY_ - 1);
  for (int ty = ty0; ty <= ty1; ++ty)
    for (int tx = tx0; tx <= tx1; ++tx) tiles_[static_cast<std::size_t>(ty * tilesX_ + tx)] = 1;
}

// Lays the layer over a 3D picture that was drawn at full size straight to the window;
// PresentScene does this job for a scaled one. Only marked tiles are blended.
void GlRenderer::CompositeUiLayer() {
  // The layer holds colours weighted by their coverage: add them over what the layer leaves.
  quads_.clear();
  TileQuads(1, quads_);
  if (quads_.empty()) return;
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  // The layer's colours are already weighted. Half-transparent white is stored as 0.5 with alpha
  // 0.5, so over black it must add 0.5; weighting by alpha again would give 0.25.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(copyProgram_);
  glUniform2f(Uniform(copyProgram_, "uScreen"), static_cast<float>(width_),
              static_cast<float>(height_));
  glUniform1i(Uniform(copyProgram_, "uTexture"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, layerTexture_);
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads_.size() * sizeof(UiVertex)),
               quads_.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<int>(quads_.size()));
  glDisable(GL_BLEND);
}

// Converts the widget to window pixels and passes it to the drawing of its kind. Other kinds draw
// nothing and are not counted.
void GlRenderer::DrawWidget(const Widget& w, const UiFit& fit) {
  const float alpha = w.EffectiveAlpha();
  // At 0.002 a widget changes an 8-bit channel by about half a step at most, so it is skipped.
  if (alpha <= 0.002f) return;
  const Rect px = fit.ToPixels(w.ScreenRect());
  if (const auto* img = dynamic_cast<const Image*>(&w)) {
    DrawImage(*img, px, alpha);
  } else if (const auto* text = dynamic_cast<const Text*>(&w)) {
    DrawText(*text, px, alpha, fit.scale * text->ScreenScale());
  } else if (const auto* toggle = dynamic_cast<const Toggle*>(&w)) {
    DrawToggleMark(*toggle, px, alpha);
  } else {
    return;
  }
  ++stats_.widgets;
}

void GlRenderer::DrawImage(const Image& img, Rect px, float alpha) {
  if (img.fillAmount <= 0 || px.w <= 0 || px.h <= 0) return;
  Color tint = Tinted(img.color, alpha);
  const GameObject& o = img.gameObject();
  // Only the button's own picture darkens while pressed; the disabled look below also reaches
  // pictures deeper inside the control.
  if (const Button* b = o.GetComponent<Button>(); b != nullptr && b->pressed())
    tint = {tint.r * 0.72f, tint.g * 0.72f, tint.b * 0.72f, tint.a};
  if (ControlDisabled(o)) tint = Disabled(tint);
  if (tint.a <= 0.002f) return;

  // A picture on a drag control turns with it (the steering wheel).
  float angle = 0;
  // Only a drag control on the direct parent counts. Its value.x of 0.5 turns the picture by 55
  // degrees, clockwise for positive values since y runs downwards.
  if (const GameObject* parent = o.parent())
    if (const DragControl* d = parent->GetComponent<DragControl>())
      angle = d->value.x * 110.0f * Quat::kDegToRad;
  const float ca = std::cos(angle), sa = std::sin(angle);
  const float cx = px.w / 2, cy = px.h / 2;

  // A panel that covers the whole window has square corners, or the corners of the picture
  // behind it would show.
  const bool fullWindow = img.sprite == "panel" && px.x <= 0.5f && px.y <= 0.5f &&
                          px.w >= static_cast<float>(width_) - 1 &&
                          px.h >= static_cast<float>(height_) - 1;
  std::vector<SpriteVertex> shape =
      BuildSprite(pictures_, fullWindow ? "rect" : img.sprite, px.w, px.h);
  std::vector<UiVertex> vertices;
  vertices.reserve(shape.size());
  for (const SpriteVertex& v : shape) {
    float x = v.p.x, y = v.p.y;
    if (angle != 0) {
      float dx = x - cx, dy = y - cy;
      x = cx + dx * ca - dy * sa;
      y = cy + dx * sa + dy * ca;
    }
    // A shade above 1 may brighten the tint, so the colours are capped at 1. Picture coordinates
    // stay 0 because shapes are drawn without a texture.
    vertices.push_back({px.x + x, px.y + y, std::min(tint.r * v.shade.r, 1.0f),
                        std::min(tint.g * v.shade.g, 1.0f), std::min(tint.b * v.shade.b, 1.0f),
                        tint.a * v.shade.a, 0, 0});
  }
  Scissor scissor;
  // A partly filled picture is cut from the right: 200 pixels wide with fillAmount 0.25 shows its
  // left 50. The shape itself keeps its full size, so it is not squeezed.
  if (img.fillAmount < 1) {
    scissor.on = true;
    scissor.x = static_cast<int>(std::floor(px.x));
    scissor.w = static_cast<int>(std::round(px.w * img.fillAmount));
    // Scissor boxes count from the bottom, with a spare pixel above and below. For px.y = 100 and
    // px.h = 40 in a window 720 high, y is 579 and the height 42, which covers rows 99 to 141 from
    // the top.
    scissor.y = height_ - static_cast<int>(std::ceil(px.y + px.h)) - 1;
    scissor.h = static_cast<int>(std::ceil(px.h)) + 2;
  }
  Queue(vertices, 0, scissor);

  // The showroom's equip control says its state in its picture; the icon sits at the left.
  const char* caption = img.sprite == "select"     ? "SELECT"
                        : img.sprite == "selected" ? "SELECTED"
                        : img.sprite == "Buy"      ? "BUY"
                                                   : nullptr;
  if (caption != nullptr) {
    // Room for the icon, which only "select" lacks: a "Buy" control of 200 x 60 starts its
    // caption's box 44 pixels in.
    const float icon = img.sprite == "select" ? 0 : std::min(px.w, px.h) * 0.6f + 8;
    DrawLabel(caption, {px.x + icon, px.y, px.w - icon, px.h}, px.h * 0.42f,
              {0.12f, 0.13f, 0.16f, tint.a}, Text::Align::Center);
  }
}

void GlRenderer::DrawToggleMark(const Toggle& t, Rect px, float alpha) {
  // A switch at the right end: the knob sits right and lit when on.
  const Rect mark = ToggleSwitchRect(px);
  const float h = mark.h, w = mark.w, x = mark.x, y = mark.y;
  Color track = t.isOn ? Color{0.25f, 0.75f, 0.35f, alpha} : Color{0.35f, 0.35f, 0.38f, alpha};
  Color knob{0.96f, 0.96f, 0.96f, alpha};
  // Looks at the toggle's own flag only, not at controls further up.
  if (!t.interactable) {
    track = Disabled(track);
    knob = Disabled(knob);
  }
  std::vector<UiVertex> vertices;
  auto add = [&](const std::vector<SpriteVertex>& s, float ox, float oy, Color c) {
    for (const SpriteVertex& v : s)
      vertices.push_back({ox + v.p.x, oy + v.p.y, c.r, c.g, c.b, c.a, 0, 0});
  };
  add(BuildSprite(pictures_, "bar", w, h), x, y, track);
  // Leaves 3 pixels around the knob: a switch 30 high has a knob of 24, starting 3 from the left
  // when off and ending 3 from the right when on.
  const float k = h - 6;
  add(BuildSprite(pictures_, "knob", k, k), t.isOn ? x + w - k - 3 : x + 3, y + 3, knob);
  Queue(vertices, 0, {});
}

// The font size is in design units; `scale` brings it to window pixels and includes the widget's
// own scale on screen.
void GlRenderer::DrawText(const Text& t, Rect px, float alpha, float scale) {
  if (t.text.empty()) return;
  Color c = Tinted(t.color, alpha);
  if (ControlDisabled(t.gameObject())) c = Disabled(c);
  DrawLabel(t.text, px, t.fontSize * scale, c, t.align);
}

// Fits the text to its box, takes its picture from the text cache and queues it as one quad,
// centred vertically. Captions, text widgets and overlay items all pass through here.
void GlRenderer::DrawLabel(const std::string& text, Rect px, float fontPixels, Color c,
                           Text::Align align) {
  if (text.empty() || c.a <= 0.002f) return;
  // Too long for its box: onto more lines when there is room for them, else smaller.
  const TextFit fit = FitText(text_.metrics(), text, fontPixels, px);
  const int size = fit.pixelSize;
  const TextCache::Entry* e = text_.Get(text, size, fit.wrapWidth, static_cast<int>(align));
  if (e == nullptr) return;
  // The batch's hash sees only the quad and the texture's name. If that name came to hold another
  // text of the same size, the hash would miss it, so text and size go in as well.
  HashUi(text.data(), text.size());
  HashUi(&size, sizeof size);
  ++stats_.texts;
  float x = px.x;
  if (align == Text::Align::Center) x = px.x + (px.w - static_cast<float>(e->width)) / 2;
  if (align == Text::Align::Right) x = px.x + px.w - static_cast<float>(e->width);
  float y = px.y + (px.h - static_cast<float>(e->height)) / 2;
  // On whole pixels each texel of the text lands on one pixel; in between, the letters would blur.
  x = std::round(x);
  y = std::round(y);
  const float w = static_cast<float>(e->width), h = static_cast<float>(e->height);
  // The vertical coordinate 0 is at the top here, unlike in AddQuad: text pictures have their
  // first row at the top.
  std::vector<UiVertex> v{
      {x, y, c.r, c.g, c.b, c.a, 0, 0},         {x + w, y, c.r, c.g, c.b, c.a, 1, 0},
      {x + w, y + h, c.r, c.g, c.b, c.a, 1, 1}, {x, y, c.r, c.g, c.b, c.a, 0, 0},
      {x + w, y + h, c.r, c.g, c.b, c.a, 1, 1}, {x, y + h, c.r, c.g, c.b, c.a, 0, 1}};
  Queue(v, e->texture, {});
}

// Draws the items in order, each with its shape below its text. An item may have either alone;
// DrawLabel skips an empty text.
void GlRenderer::DrawOverlay(const ServiceOverlay& overlay, const UiFit& fit) {
  for (const OverlayItem& item : overlay.items) {
    const Rect px = fit.ToPixels(item.rect);
    if (!item.sprite.empty()) {
      std::vector<UiVertex> vertices;
      for (const SpriteVertex& v : BuildSprite(pictures_, item.sprite, px.w, px.h))
        vertices.push_back({px.x + v.p.x, px.y + v.p.y, std::min(item.color.r * v.shade.r, 1.0f),
                            std::min(item.color.g * v.shade.g, 1.0f),
                            std::min(item.color.b * v.shade.b, 1.0f), item.color.a * v.shade.a, 0,
                            0});
      Queue(vertices, 0, {});
    }
    DrawLabel(item.text, px, item.fontSize * fit.scale, item.textColor, Text::Align::Center);
  }
}

// Mixes bytes into the hash in FNV-1a steps, so order counts as well as content. It reads raw
// memory: data with padding between members could hash differently though equal.
void GlRenderer::HashUi(const void* data, std::size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) {
    uiHash_ ^= p[i];
    uiHash_ *= 1099511628211ull;
  }
}

// Joins neighbouring pieces that share texture and scissor into one draw call. Only the open batch
// is extended, which keeps the painting order: shape, text, shape gives three batches, not two.
void GlRenderer::Queue(const std::vector<UiVertex>& vertices, unsigned texture, Scissor scissor) {
  if (vertices.empty()) return;
  if (!batch_.empty() && (texture != batchTexture_ || !(scissor == batchScissor_))) Flush();
  batchTexture_ = texture;
  batchScissor_ = scissor;
  batch_.insert(batch_.end(), vertices.begin(), vertices.end());
}

// Closes the open batch: finds its bounding box, hashes it and turns it into a command. Its
// scissor and texture are those of the last Queue, so Queue must flush before it replaces them.
void GlRenderer::Flush() {
  if (batch_.empty()) return;
  float x0 = batch_[0].x, y0 = batch_[0].y, x1 = x0, y1 = y0;
  for (const UiVertex& v : batch_) {
    x0 = std::min(x0, v.x);
    y0 = std::min(y0, v.y);
    x1 = std::max(x1, v.x);
    y1 = std::max(y1, v.y);
  }
  if (batchScissor_.on) {
    // Scissor boxes count from the bottom of the window.
    x0 = std::max(x0, static_cast<float>(batchScissor_.x));
    x1 = std::min(x1, static_cast<float>(batchScissor_.x + batchScissor_.w));
    // Turns the box's upper edge into a distance from the top: 720 - 579 - 42 = 99. A batch wholly
    // outside its scissor ends with an inverted box, which DrawUiCommands recognises.
    y0 = std::max(y0, static_cast<float>(height_ - batchScissor_.y - batchScissor_.h));
    y1 = std::min(y1, static_cast<float>(height_ - batchScissor_.y));
  }
  HashUi(batch_.data(), batch_.size() * sizeof(UiVertex));
  HashUi(&batchTexture_, sizeof batchTexture_);
  // Copied into a plain array of ints, so no padding bytes of the struct enter the hash.
  const int scissor[] = {batchScissor_.on ? 1 : 0, batchScissor_.x, batchScissor_.y,
                         batchScissor_.w, batchScissor_.h};
  HashUi(scissor, sizeof scissor);
  // The size before the insert below is the index of the batch's first vertex, so these two steps
  // cannot be swapped.
  uiCommands_.push_back(
      {uiVertices_.size(), batch_.size(), batchTexture_, batchScissor_, x0, y0, x1, y1});
  uiVertices_.insert(uiVertices_.end(), batch_.begin(), batch_.end());
  batch_.clear();
}

// Reads the bound framebuffer, so it has to follow Draw before the buffers are swapped, with the
// size that was drawn. GL delivers the bottom row first; the copy loop turns the rows over.
std::vector<std::uint8_t> GlRenderer::ReadPixels(int width, int height) const {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  std::vector<std::uint8_t> flipped(pixels.size());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height; ++y)
    std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)),
                row,
                flipped.begin() +
                    static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(height - 1 - y)));
  // Blending leaves arbitrary alpha in the window; the returned picture is made fully opaque.
  for (std::size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  return flipped;
}

}  // namespace sp::render
