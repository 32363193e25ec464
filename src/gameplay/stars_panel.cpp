#include "gameplay/stars_panel.h"

#include "platform/engine/inspector.h"
#include "services/analytics_events.h"

namespace sp {

void StarsPanel::starClicked(int starsno) {
  for (int i = static_cast<int>(totalStars.size()) - 1; i >= starsno + 1; --i)
    if (Image* star = totalStars[static_cast<std::size_t>(i)].get()) star->sprite = starEmptyImage;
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
