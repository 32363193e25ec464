/*
 * Decides on entering the menu scene whether the overlay stays or gives way to the menu, using a
 * session flag that closeSplashScreen sets.
 */
#include "menu/close_splash.h"

#include "platform/engine/engine.h"
#include "platform/engine/inspector.h"
#include "state/game_session.h"

namespace sp {

void closeSplash::Start() {
  // A pause sets the scale to 0 and leaving for the menu does not restore it, so it is reset
  // before the early return.
  engine().SetTimeScale(1);
  if (!GameSession::Of(*this).firstTime) return;  // the overlay stays up until it is tapped away
  if (MainMenuController* controller = mc.get()) controller->gameObject().SetActive(true);
  SetActive(mainMenuPanel, true);
  gameObject().SetActive(false);
}

void closeSplash::closeSplashScreen() {
  gameObject().SetActive(false);
  GameSession::Of(*this).firstTime = true;
}

void closeSplash::Inspect(FieldVisitor& v) {
  SP_FIELD(v, mc);
  SP_FIELD(v, mainMenuPanel);
  v.Field("firstTime", GameSession::Of(*this).firstTime);
}

}  // namespace sp
