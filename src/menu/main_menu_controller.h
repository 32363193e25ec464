#pragma once

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/ui.h"
#include "services/ad_placement.h"

namespace sp {

// The menu scene's controller: main menu, showroom, level selection, coins, extras.
//
// The scene start (Start) runs when the controller's object first becomes active: on the first
// entry of a run that is when the splash overlay is tapped away, on later entries at once. Every
// forward move between the three screens is a timed sequence under the full-screen fade; the
// sequences are never cancelled by later ones and share the fields below without locks.
//
// The source is split by screen: main_menu_controller.cpp (start, screens, camera, steering
// control), main_menu_levels.cpp, main_menu_showroom.cpp, main_menu_coins.cpp and
// main_menu_extras.cpp.
class MainMenuController final : public Component, public IRewardedVideoListener {
  SP_COMPONENT(MainMenuController)

 public:
  // ---- screens and overlays ----
  Ref<GameObject> mainMenu;
  Ref<GameObject> gp;  // shown and hidden together with mainMenu
  Ref<GameObject> CarSelect;
  Ref<GameObject> cam;  // part of the showroom view, up while the showroom is
  Ref<GameObject> levelSelect;
  Ref<GameObject> loading;
  Ref<GameObject> loadingcar;  // carries a PanelTween
  Ref<GameObject> fadepanel;   // carries a PanelTween; every sequence toggles it in pairs

  // The main menu's button groups, each carrying a PanelTween; always toggled together, in this
  // order.
  Ref<GameObject> exitbtnanim, moregamesanim, privacybtnanim, ratebtnanim, bottomanim, dailyanim;

  // ---- menu camera ----
  Ref<GameObject> cameraMain;  // the rig: Animator, VehicleCamera, the Camera among its children
  Ref<Transform> startMarker;
  Ref<Transform> endMarker;
  Ref<Transform> endMarker2;
  Ref<Transform> endTarget;  // run time
  Ref<GameObject> carPivot;
  Ref<GameObject> campos;
  float speed = 1;
  float startTime = 0;      // run time
  float journeyLength = 0;  // run time
  float distCovered = 0;    // run time
  bool isLerping = false;   // run time
  bool isCampos = false;    // run time; never cleared while the scene lives

  // ---- steering control: button i stands for steering mode i ----
  std::vector<Ref<Button>> carControlsButton;

  // ---- showroom ----
  std::vector<Ref<GameObject>> cars;
  int currentCar = 0;  // run time
  Ref<GameObject> carPoint;
  std::vector<int> carPrices;
  std::vector<Ref<GameObject>> price;  // each carries a Text
  Ref<Image> prices;
  Ref<Button> buyButtonCar;
  std::string select;    // sprite: an owned car that is not the chosen one
  std::string selected;  // sprite: the chosen car
  std::string Buy;       // sprite: a car not owned
  Ref<GameObject> noCoinsPopUp;
  // Ours: the name of each car by car number, shown on `carName` with the car; and the question
  // a sale asks before it spends coins ("Buy Courier for 2000 coins?" on `buyQuestion`, inside
  // `buyConfirm`). Without `buyConfirm` a sale happens at once.
  std::vector<std::string> carNames;
  Ref<Text> carName;
  Ref<GameObject> buyConfirm;
  Ref<Text> buyQuestion;
  Ref<GameObject> topspeed, engine, acceleration, grip, brake;  // each carries an Image
  std::vector<float> topspeedfill, enginefill, accelerationfill, gripfill, brakefill;
  bool meterLerp = false;         // run time
  float currentTime = 0;          // run time
  float percentageCompleted = 0;  // run time

  // ---- level selection ----
  // Entry i is the button of level i + 1: child 0 the selection highlight, child 5 the lock.
  std::vector<Ref<GameObject>> levels;
  int unlockLevels = 0;  // run time
  int lvnum = 0;         // run time; 0 while no level is chosen
  Ref<GameObject> selectbtn;
  std::vector<Ref<GameObject>> star1, star2, star3;
  // Scene setting: the star display covers levels 1 to starLevels, whatever the number of
  // level buttons (the game's level count).
  int starLevels = 18;
  // The best time of each level's tile, by level index; empty text for a level without one.
  std::vector<Ref<Text>> bestTimes;

  // ---- coins ----
  int TotalCoins = 0;  // run time: the cached "Coins"
  std::vector<Ref<Text>> coinText;

  // ---- rewarded coins ----
  Ref<GameObject> video_popup;
  Ref<GameObject> addpanel;
  Ref<GameObject> addanim;  // carries a PanelTween

  // ---- settings and exit ----
  Ref<GameObject> Settings;
  Ref<GameObject> exitpanel;
  Ref<GameObject> exitanim;  // carries a PanelTween
  Ref<Toggle> bfxToggle;
  Ref<Toggle> SfxToggle;

  // ---- web links ----
  std::string storePage = "https://stuntpark.example/store";
  std::string developerPage = "https://stuntpark.example/developer";
  std::string privacyPolicyPage = "https://stuntpark.example/privacy";
  std::string crossPromotionPage1 = "https://stuntpark.example/promo/1";
  std::string crossPromotionPage2 = "https://stuntpark.example/promo/2";

  // ---- main menu entry, screens, camera, steering control ----
  void PlayButton();
  void backFromCarSelect();
  void SelectCarControls(int controlNo);
  void CheckControls();

  // ---- level selection ----
  void checkLevels();
  void LevelSelect(int no);
  void Startlevel();
  void backFromLevelSelect();

  // ---- showroom ----
  void checkCar();
  void left();
  void right();
  void checkCarButtonMode();
  [[nodiscard]] bool checkIfCarBought(int carNo) const;
  void EquipCar();
  // The answers to the sale's question: yes buys the car asked about, no spends nothing.
  void ConfirmPurchase();
  void CancelPurchase();
  void startMeterLerp();

  // ---- coins ----
  void ShowRewardedAd();
  void RwardedComplete();
  void adopen();
  void adclose();
  void UpdateCoins();
  // The menu grants the video's coins through RwardedComplete, so a completion does nothing.
  void RewardedVideoComplete() override {}

  // ---- extras ----
  void openSettings();
  void backFromSettings();
  void bGToggle();
  void sfxToggle(bool isOn);
  void exitpanelopen();
  void exitpanelclose();
  void exit();
  void rateus();
  void more();
  void privacy();
  void adone();
  void adtwo();
  void adthree();

  // ---- timed sequences ----
  Routine waitForCamera();
  Routine playclicked();
  Routine WaitForAnimator();
  Routine WaitForLoading();
  Routine backcarsel();
  Routine carselected();
  Routine WaitForNoCoins();
  Routine GiveReward();
  Routine addelay();
  Routine exitdelay();

  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void Inspect(FieldVisitor& v) override;

 private:
  // Scene-start steps owned by the screens' own files.
  void ShowStarMarks();
  void ShowBestTimes();
  void WritePriceLabels();

  // The move sequences between screens count themselves here while they run, each under its own
  // name. A control ignores a tap while its own sequence runs (a second copy would toggle the
  // fade and the button groups once more and leave the main menu without its buttons), and only
  // then: a tap on another control is never swallowed.
  enum class Move { Play, Equip, BackToShowroom, StartLevel, BackToMenu, Count };
  [[nodiscard]] bool MoveRunning(Move m) const { return movesRunning_[static_cast<int>(m)] > 0; }
  int& Moves(Move m) { return movesRunning_[static_cast<int>(m)]; }
  int movesRunning_[static_cast<int>(Move::Count)] = {};
  // The camera hand-backs give the rig back to its animator only if the play control has not
  // taken the camera since they began: a hand-back finishing after it would give the rig to the
  // animator in the showroom.
  int cameraClaims_ = 0;

  // Toggles the six button groups, in their fixed order.
  void ToggleMenuButtonPanels();
  void SetCameraAnimator(bool enabled);
  void DisableVehicleCamera();
  // The per-frame steps: the fly back, then the stat-bar fill.
  void FlyBackStep();
  void MeterStep();
  // Moves car `carNo` to the display point and shows it, with its name.
  void ShowCarAtPoint(int carNo);
  // The sale of the car shown, at `carPrice`: the coins are taken and it is equipped.
  void SellCurrentCar(int carPrice);
  // The car the open question is about, or -1.
  int askedCar_ = -1;
  // The fill's time counted in whole engine ticks, so that a second of frames adds up to
  // exactly one second and the bars come to rest on their values.
  Ticks meterTicks_ = 0;
  // Toggles the PanelTween on `panel`; a panel without one is reported as a scene fault.
  static void TogglePanel(const Ref<GameObject>& panel);
};

}  // namespace sp
