#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui.h"
#include "platform/vehicle/vehicle_touch_controls.h"

namespace sp {

class GameManager;

// The gameplay scene's HUD controller: every panel and HUD element of the scene, the result
// sequences, the buttons' operations, pause and the in-level settings.
class UIController final : public Component {
  SP_COMPONENT(UIController)

 public:
  enum class SteeringType { SteeringWheel = 0, SteeringButtons = 1 };

  // Fields in declaration order.
  Ref<GameManager> gm;
  Ref<GameObject> levelComplete, levelFail;
  // Ours: the panel that crowns a player who completes the last level for the first time. It
  // opens over the completion panel, whose flow then goes on unchanged; its own control closes
  // it.
  Ref<GameObject> championPanel;
  Ref<GameObject> controlsPanel;
  Ref<GameObject> pausePanel;
  Ref<GameObject> loading;
  Ref<GameObject> Resumebutton, Restartbutton, Mainmenubutton;
  Ref<GameObject> settingPanel;
  Ref<AudioSource> audioplay;
  Ref<GameObject> star1;
  bool isclaimReward = false;
  Ref<GameObject> star2, star3;
  Ref<Text> timertext;
  Ref<VehicleTouchControls> touchControls;
  Ref<Toggle> bgSound, sfxSound;
  Ref<GameObject> ReviveButton;
  Ref<Text> rewtxt;
  // The run's time on the completion panel, with "New best!" or the difference to the best.
  Ref<Text> bestTimeText;
  int sec = 0, minutes = 0, hours = 0;
  float t = 0;
  bool isTimer = true;
  Ref<GameObject> _go_DraggHint, _go_gearHint;
  bool _bAdsOnButtonAfterCompleteFail = false;
  std::string CurrentScreenName;
  Ref<Transform> _trGasButton, _trBrakeButton, _trHandbrakeButton;
  Vec3 OrignalScaleGasbutton, OrignalScaleBrakebutton, OrignalScaleHandBrakeButton;
  Ref<GameObject> ReverseGearBtn, DriveGearBtn;
  Ref<GameObject> _goAccelerateBtn, _goReverseBtn;
  bool _isReverse = false;
  SteeringType _StreeningType = SteeringType::SteeringWheel;
  std::vector<Ref<GameObject>> _goLeftRightButtons;
  Ref<GameObject> _goSteeringWheel;
  Ref<GameObject> SteerSelectedImage, ButtonsSelectedImage;
  Ref<Text> _txtLevelNo;
  int i_TotalLevelsInGame = 18;
  // Cross-promotion pages of the in-level link buttons.
  std::string crossPromotionPage1;
  std::string crossPromotionPage2;

  // HUD
  void ChangeLevelNo(int i);
  void SelectSteerSteerType();
  void SelelctButtonSteerType();
  void SelectCarControls(int controlNo);
  void GearChange();
  void NewScalingOnButtonsDown(GameObject* btn);
  void NewScalingOnButtonsUp(GameObject* btn);
  // Results
  Routine LevelComplete();
  Routine LevelFail();
  void Restart();
  void Next();
  void MainMenu();
  // Revive
  void Revive();
  // Pause and settings
  void PauseButton();
  void Resume();
  void OpenSettingPanel();
  void CloseSettingPanel();
  void bGToggle();
  void sfxToggle();
  void OpenCrossPromotion1();
  void OpenCrossPromotion2();

  [[nodiscard]] bool ifDoneForTests() const { return ifDone; }
  // The run clock when the finish was crossed, in milliseconds; negative before a finish.
  [[nodiscard]] std::int32_t finishMillis() const { return finishMillis_; }

  void OnEnable() override;
  void Start() override;
  void Update() override;
  void Inspect(FieldVisitor& v) override;

 private:
  void HintManage();
  void SetSteerUI();
  Routine threestardelay();
  Routine twestardelay();
  Routine onestardelay();
  Routine WaitForLoading();
  Routine waitforPasuedelay();
  Routine waitfotResumeDelay();

  // The result interstitial that Restart, MainMenu and Next owe when ads wait for a button.
  void ShowOwedResultInterstitial();

  void ShowRunTime(std::int32_t millis);

  bool ifDone = false;
  std::int32_t finishMillis_ = -1;
  float claimCoins = 0;
  int shownCoins_ = -1;        // what rewtxt shows, so the text is only rebuilt when it changes
  int shownClock_ = -1;        // the clock's shown second, likewise
  bool nextPending_ = false;   // a Next is already loading the following scene
  std::uint32_t revives_ = 0;  // revives in this run; a result sequence begun before one is void
  float drivingDrag_ = -1;     // the car's drag when the run started; negative: unknown
  bool pausing_ = false;       // waitforPasuedelay is running
  bool resuming_ = false;      // waitfotResumeDelay is running
};

}  // namespace sp
