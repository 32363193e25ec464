#include "platform/render/resolution_scale.h"

#include <algorithm>

namespace sp::render {
namespace {

constexpr int kLastStep = static_cast<int>(std::size(ResolutionScale::kSteps)) - 1;

double Quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

}  // namespace

std::optional<Quality> ParseQuality(const std::string& text) {
  if (text == "low") return Quality::Low;
  if (text == "medium") return Quality::Medium;
  if (text == "high") return Quality::High;
  return std::nullopt;
}

const char* QualityName(Quality q) {
  switch (q) {
    case Quality::Low:
      return "low";
    case Quality::Medium:
      return "medium";
    case Quality::High:
      break;
  }
  return "high";
}

int ResolutionScale::TopStep(Quality q) {
  switch (q) {
    case Quality::Low:
      return 4;
    case Quality::Medium:
      return 2;
    case Quality::High:
      break;
  }
  return 0;
}

ResolutionScale::ResolutionScale(std::optional<Quality> quality, bool adapt)
    : quality_(quality), adapt_(adapt), step_(TopStep(quality.value_or(Quality::High))) {}

void ResolutionScale::AddFrame(double ms, bool scene) {
  if (!scene) return;
  if (!quality_) {
    if (!adapt_) return;
    if (warmUp_ < kWarmUpFrames) {
      ++warmUp_;
      return;
    }
    window_.push_back(ms);
    if (static_cast<int>(window_.size()) < kChoiceFrames) return;
    // Full size when it leaves half the budget free, a little smaller when it fits, else small.
    const double median = Quantile(window_, 0.5);
    quality_ = median <= 0.5 * kBudgetMs   ? Quality::High
               : median <= 0.9 * kBudgetMs ? Quality::Medium
                                           : Quality::Low;
    step_ = TopStep(*quality_);
    window_.clear();
    return;
  }
  if (!adapt_) return;
  window_.push_back(ms);
  if (static_cast<int>(window_.size()) >= kFramesPerJudgement) Judge();
}

void ResolutionScale::Judge() {
  // The aim is a median well inside the budget, so that the slow frames still make it.
  const double median = Quantile(window_, 0.5), slow = Quantile(window_, 0.9);
  window_.clear();
  ++sinceChange_;
  if ((median > 0.62 * kBudgetMs || slow > 0.95 * kBudgetMs) && step_ < kLastStep) {
    // A step up that made frames too slow again is tried later next time.
    if (justRose_ && sinceChange_ <= 2) riseWait_ = std::min(riseWait_ * 2, 64);
    ++step_;
    sinceChange_ = 0;
    justRose_ = false;
    return;
  }
  if (median < 0.4 * kBudgetMs && slow < 0.6 * kBudgetMs && step_ > TopStep(quality()) &&
      sinceChange_ >= riseWait_) {
    --step_;
    sinceChange_ = 0;
    justRose_ = true;
  }
}

}  // namespace sp::render
