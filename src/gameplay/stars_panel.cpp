#include "gameplay/stars_panel.h"

#include "platform/engine/inspector.h"
#include "services/analytics_events.h"

namespace sp {

void StarsPanel::OnEnable() { ShowRating(static_cast<int>(totalStars.size()) - 1); }

void StarsPanel::ShowRating(int full) {
  // Each star's own picture is the one it had when the prompt first showed it.
  while (fullImages_.size() < totalStars.size()) {
    const Image* star = totalStars[fullImages_.size()].get();
    fullImages_.push_back(star != nullptr ? star->sprite : std::string());
  }
  for (std::size_t i = 0; i < totalStars.size(); ++i)
    if (Image* star = totalStars[i].get())
      star->sprite = static_cast<int>(i) <= full ? fullImages_[i] : starEmptyImage;
}

void StarsPanel::starClicked(int starsno) {
  // The stars show the rating the tap reports, also after an earlier tap emptied some.
  ShowRating(starsno);
  StartCoroutine(waitForStars(starsno));
}

Routine StarsPanel::waitForStars(int starsno) {
  co_await Wait(0.5);
  if (starsno >= 3)
    SetActive(feedBack, true);
  else
    SetActive(valuableFeedBack, true);
  if (GameObject* panel = gameObject().parent()) panel->SetActive(false);
  TrackCustomEvent(engine(), events::StarsValue(starsno));
}

void StarsPanel::Inspect(FieldVisitor& v) {
  SP_FIELD(v, starEmptyImage);
  SP_FIELD(v, totalStars);
  SP_FIELD(v, feedBack);
  SP_FIELD(v, valuableFeedBack);
}

}  // namespace sp
