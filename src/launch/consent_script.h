#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"

namespace sp {

// The data-consent question on the splash scene. While the question is open the time scale is
// held at 0, so the splash's scaled waits stand still until the player answers. The answer is
// kept in the progress store ("showConsent": asked and done; "setConsent": 1 consent given).
//
// A stored "Coming_From_OtherScene" = 1 skips the dialog's show/hide and start log lines for one
// start. When the question is still due the dialog is shown all the same: the start has stopped
// time, and only an answer starts it again.
class ConsentScript final : public Component {
  SP_COMPONENT(ConsentScript)

 public:
  ConsentScript() { receivesUpdates_ = false; }

  // Log lines; the answers' lines are followed by the stored "setConsent" value.
  static constexpr const char* kConsentTrue = "Consent Given as True";
  static constexpr const char* kConsentFalse = "Consent Given as False";
  static constexpr const char* kStartCalled = "Initailizing start called...";
  static constexpr const char* kYesPressed = "Consent: Yes pressed Consent Given ";
  static constexpr const char* kNoPressed = "Consent: No pressed Consent Given ";
  static constexpr const char* kDeclinePressed = "Consent: Decline pressed Consent Given ";

  // The privacy-policy page (a scene setting).
  std::string PrivacyPolicy;
  // The dialog panel with its buttons.
  Ref<GameObject> dialog;

  // True while the question is still due ("showConsent" reads 0).
  bool showConsent();
  // True unless "setConsent" reads 0.
  bool getuserconsent();
  void ShowConsentDialog();
  // Marks the question done, then opens the privacy page; the dialog stays up.
  void openPrivacyPolicy();
  void Yes();
  void No();
  // Answers for this run only: the question is asked again at the next start.
  void Decline();

  // Whether the question is open or still to be asked by this component in this run: the ad
  // network waits for it before it initialises with the player's answer.
  [[nodiscard]] bool awaitingAnswer() const;

  void Start() override;
  void OnApplicationQuit() override;
  void Inspect(FieldVisitor& v) override;

 private:
  void Answer(const char* line);

  bool started_ = false;
  bool asked_ = false;
  bool answered_ = false;
};

}  // namespace sp
