#pragma once

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace sp {

// The five-star rating prompt. A tap shows the rating it reports: the tapped star and those before
// it full, those above it empty; half a second of game time later the prompt's parent panel
// closes and the follow-up for a high (4-5) or low (1-3) rating opens. Each tap runs its own
// sequence, so two quick taps give two follow-ups. The prompt opens with every star full.
class StarsPanel final : public Component {
  SP_COMPONENT(StarsPanel)

 public:
  StarsPanel() { receivesUpdates_ = false; }
  std::string starEmptyImage;          // sprite name of an empty star
  std::vector<Ref<Image>> totalStars;  // index 0 is the one-star star
  Ref<GameObject> feedBack;            // after four or five stars
  Ref<GameObject> valuableFeedBack;    // after one to three stars

  // `starsno` is the zero-based index of the tapped star.
  void starClicked(int starsno);
  void OnEnable() override;
  void Inspect(FieldVisitor& v) override;

 private:
  Routine waitForStars(int starsno);
  // Shows stars 0..`full` with their own pictures and the rest empty.
  void ShowRating(int full);
  std::vector<std::string> fullImages_;  // each star's own picture, as authored
};

}  // namespace sp
