#include "menu/close_splash.h"

#include "platform/engine/engine.h"
#include "platform/engine/inspector.h"

namespace sp {

void closeSplash::Start() {
  Time::SetTimeScale(1);
  if (!firstTime) return;  // the overlay stays up until it is tapped away
  if (MainMenuController* controller = mc.get()) controller->gameObject().SetActive(true);
  SetActive(mainMenuPanel, true);
  gameObject().SetActive(false);
}

void closeSplash::closeSplashScreen() {
  gameObject().SetActive(false);
  firstTime = true;
}

void closeSplash::Inspect(FieldVisitor& v) {
  SP_FIELD(v, mc);
  SP_FIELD(v, mainMenuPanel);
  v.Field("firstTime", firstTime);
}

}  // namespace sp
