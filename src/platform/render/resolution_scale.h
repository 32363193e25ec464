#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sp::render {

// How much of the window's resolution the 3D picture is drawn at; widgets are always sharp.
enum class Quality { Low, Medium, High };

// Gives the quality named `text` ("low", "medium", "high"), or nothing.
std::optional<Quality> ParseQuality(const std::string& text);
const char* QualityName(Quality q);

// Keeps the drawing of a frame inside a share of the 60 Hz budget on a weak machine by drawing the
// 3D picture at a smaller resolution. Each quality has a top scale; the scale steps down when a
// run of frames takes too long and back up when frames have time to spare, and a step up that
// made frames too slow again waits longer before it is tried again. Without a quality given, the
// first seconds of frames that draw the 3D picture at full size choose it.
class ResolutionScale {
 public:
  static constexpr double kBudgetMs = 1000.0 / 60;
  // The scales, largest first; High starts at the first, Medium at the third, Low at the fifth.
  static constexpr float kSteps[] = {1.0f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f};
  static constexpr int kFramesPerJudgement = 30;
  // Frames timed at full size before a quality is chosen; the first few are left out (shaders
  // are compiled as they are first used).
  static constexpr int kWarmUpFrames = 15;
  static constexpr int kChoiceFrames = 90;

  // `adapt` false keeps the top scale of the quality (pictures that must look the same each run).
  explicit ResolutionScale(std::optional<Quality> quality, bool adapt = true);

  // The time a drawn frame took, milliseconds; `scene` says whether it drew the 3D picture (a
  // screen of widgets alone tells nothing about the 3D cost).
  void AddFrame(double ms, bool scene);
  [[nodiscard]] float scale() const { return kSteps[step_]; }
  // The quality in use; before the first seconds chose it, High.
  [[nodiscard]] Quality quality() const { return quality_.value_or(Quality::High); }
  [[nodiscard]] bool chosen() const { return quality_.has_value(); }

 private:
  static int TopStep(Quality q);
  void Judge();

  std::optional<Quality> quality_;
  bool adapt_ = true;
  int step_ = 0;
  int warmUp_ = 0;
  std::vector<double> window_;
  int sinceChange_ = 0;    // judgements since the last change of scale
  int riseWait_ = 2;       // judgements to wait before trying a larger scale
  bool justRose_ = false;  // the last change was a step up
};

}  // namespace sp::render
