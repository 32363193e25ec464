// The result half of the HUD controller: the completion and failure sequences, the stars, the
// three ways out of a run (restart, next level, main menu) and revive.
#include <string>

#include "gameplay/f_constants.h"
#include "gameplay/finish_line.h"
#include "gameplay/game_manager.h"
#include "gameplay/obstacles.h"
#include "gameplay/replay_recorder.h"
#include "gameplay/revive_manager.h"
#include "gameplay/run_display.h"
#include "gameplay/ui_controller.h"
#include "platform/engine/log.h"
#include "platform/physics/physics.h"
#include "services/ads_manager.h"
#include "services/analytics_events.h"
#include "state/best_time.h"
#include "state/game_session.h"
#include "state/progress_store.h"
#include "state/scene_ids.h"
#include "state/sound_manager.h"

namespace sp {
namespace {

// CurrentScreenName once a result sequence has begun.
constexpr const char* kScreenComplete = "complete";
constexpr const char* kScreenFail = "fail";
constexpr const char* kAdsOnCompleteLog = "ads on complete";
constexpr const char* kAdsOnFailLog = "ads on fail";
constexpr const char* kNextAdLog = "add called";
constexpr std::int32_t kLevelReward = 1000;
constexpr double kStarInterval = 0.3;

int LevelIndexOf(const Ref<GameManager>& gm) {
  const GameManager* g = gm.get();
  return g != nullptr ? g->levelNo : 0;
}

void PlayStar(const Ref<GameObject>& star, const Ref<AudioSource>& sound) {
  SetActive(star, true);
  if (AudioSource* s = sound.get()) s->Play();
}

}  // namespace

Routine UIController::LevelComplete() {
  const std::uint32_t run = revives_;
  // The run's time is the clock at the finish, not 4 s later when the stars are decided.
  const std::int32_t finishMillis = RunClockMillis(engine());
  if (auto* recorder = engine().FindObjectOfType<ReplayRecorder>()) recorder->MarkFinish();
  CurrentScreenName = kScreenComplete;
  SetActive(controlsPanel, false);
  co_await Wait(1.0);
  if (run != revives_) co_return;

  if (GameManager* g = gm.get()) {
    if (GameObject* car = g->CurrentCar.get())
      if (auto* cam = car->GetComponent<finishCamera>()) {
        cam->KeepOutOfFinish();
        SetActive(cam->endCamera, true);
      }
    if (VehicleCamera* chase = g->chaseCamera.get()) chase->gameObject().SetActive(false);
  }
  co_await Wait(3.0);
  if (run != revives_) co_return;

  isclaimReward = true;
  if (ifDone) co_return;

  // The run's clock: scaled time since the scene loaded, so pauses do not count.
  const int levelNumber = ProgressStore(engine()).ReadInt(keys::kLevelNo, 0);
  const std::string starKey = keys::StarLevel(levelNumber);
  // The last level never completed before (no stars stored yet) crowns the player.
  const bool firstWinOfLastLevel =
      levelNumber == i_TotalLevelsInGame && ProgressStore(engine()).ReadInt(starKey, 0) < 1;
  if (engine().timeSinceLevelLoad() <= kThreeStarSeconds) {
    StartCoroutine(threestardelay());
    ProgressStore(engine()).WriteInt(starKey, 3);
  } else if (engine().timeSinceLevelLoad() <= kTwoStarSeconds) {
    StartCoroutine(twestardelay());
    ProgressStore(engine()).WriteInt(starKey, 2);
  } else {
    StartCoroutine(onestardelay());
    ProgressStore(engine()).WriteInt(starKey, 1);
  }

  finishMillis_ = finishMillis;
  ShowRunTime(finishMillis);
  SetActive(levelComplete, true);
  SetActive(controlsPanel, false);
  if (firstWinOfLastLevel) SetActive(championPanel, true);

  const int levelIndex = LevelIndexOf(gm);
  if (levelIndex >= 1) ProgressStore(engine()).WriteInt(F_Constants::HINT_DRAGG, 1);

  TrackEvent(engine(), events::kLevelProgression, events::kComplete,
             events::LevelValue(levelIndex));

  const std::int32_t unlocked = ReadUnlockedLevels(engine());
  if (unlocked <= levelIndex) ProgressStore(engine()).WriteInt(keys::kUnlockLevels, unlocked + 1);

  ProgressStore(engine()).AddInt(keys::kCoins, kLevelReward);

  if (AdsManager* ads = AdsManager::Get(engine())) {
    if (!_bAdsOnButtonAfterCompleteFail) ads->SHOW_INTERTITIAL(AdPlacement::OnSuccess);
    ads->SHOW_BANNER(AdPlacement::OnSuccess);
  }
  ifDone = true;
}

void UIController::ShowRunTime(std::int32_t millis) {
  // The same level as the star entry: the stored level number.
  const int levelNumber = ProgressStore(engine()).ReadInt(keys::kLevelNo, 0);
  const BestTimeResult best = RecordBestTime(engine(), levelNumber, millis);
  std::string line = "TIME " + FormatRunTime(millis);
  if (best.newBest)
    line += "  New best!";
  else if (best.previous)
    line += "  " + FormatTimeDifference(millis - *best.previous) + " (best " +
            FormatRunTime(*best.previous) + ")";
  if (Text* text = bestTimeText.get()) text->text = line;
  if (best.newBest)
    if (auto* recorder = engine().FindObjectOfType<ReplayRecorder>()) recorder->SaveBest();
}

Routine UIController::threestardelay() {
  co_await Wait(kStarInterval);
  PlayStar(star1, audioplay);
  co_await Wait(kStarInterval);
  PlayStar(star2, audioplay);
  co_await Wait(kStarInterval);
  PlayStar(star3, audioplay);
}

Routine UIController::twestardelay() {
  co_await Wait(kStarInterval);
  PlayStar(star1, audioplay);
  co_await Wait(kStarInterval);
  PlayStar(star2, audioplay);
}

Routine UIController::onestardelay() {
  co_await Wait(kStarInterval);
  PlayStar(star1, audioplay);
}

Routine UIController::LevelFail() {
  const std::uint32_t run = revives_;
  CurrentScreenName = kScreenFail;
  co_await Wait(2.0);
  if (run != revives_ || ifDone) co_return;

  SetActive(levelFail, true);
  SetActive(controlsPanel, false);
  TrackEvent(engine(), events::kLevelProgression, events::kFailed,
             events::LevelValue(LevelIndexOf(gm)));
  if (AdsManager* ads = AdsManager::Get(engine())) {
    ads->SHOW_BANNER(AdPlacement::OnFailure);
    if (!_bAdsOnButtonAfterCompleteFail) ads->SHOW_INTERTITIAL(AdPlacement::OnFailure);
  }
  if (AdsManager* ads = AdsManager::Get(engine())) ads->HIDE_BANNER();
  if (engine().FindObjectOfType<reviveManager>() != nullptr) SetActive(ReviveButton, true);
  ifDone = true;
}

void UIController::ShowOwedResultInterstitial() {
  if (!_bAdsOnButtonAfterCompleteFail) return;
  if (CurrentScreenName == kScreenComplete) {
    CurrentScreenName.clear();
    if (AdsManager* ads = AdsManager::Get(engine())) ads->SHOW_INTERTITIAL(AdPlacement::OnSuccess);
    Log::Info(kAdsOnCompleteLog);
  }
  if (CurrentScreenName == kScreenFail) {
    CurrentScreenName.clear();
    Log::Info(kAdsOnFailLog);
    if (AdsManager* ads = AdsManager::Get(engine())) ads->SHOW_INTERTITIAL(AdPlacement::OnFailure);
  }
}

void UIController::Restart() {
  engine().LoadScene(engine().activeSceneIndex());
  TrackEvent(engine(), events::kLevelProgression, events::kRestart,
             events::LevelValue(LevelIndexOf(gm)));
  SoundManager::Click(engine());
  if (AdsManager* ads = AdsManager::Get(engine())) ads->HIDE_BANNER();
  ShowOwedResultInterstitial();
}

void UIController::MainMenu() {
  GameSession::Of(*this).anim = true;
  TrackEvent(engine(), events::kLevelProgression, events::kBackToMainMenu,
             events::LevelValue(LevelIndexOf(gm)));
  engine().LoadScene(kMenuSceneName);
  SetActive(loading, true);
  SoundManager::Click(engine());
  GameSession::Of(*this).isMainMenu = true;
  if (AdsManager* ads = AdsManager::Get(engine())) ads->HIDE_BANNER();
  ShowOwedResultInterstitial();
}

void UIController::Next() {
  // A second tap while the next scene is loading would add one more to "LevelNo" and skip a
  // level; the first tap already does everything.
  if (nextPending_) return;
  nextPending_ = true;
  GameSession::Of(*this).anim = false;
  StartCoroutine(WaitForLoading());
  TrackEvent(engine(), events::kLevelProgression, events::kNextLevel,
             events::LevelValue(LevelIndexOf(gm)));
  SetActive(loading, true);
  SoundManager::Click(engine());
  GameSession::Of(*this).isMainMenu = false;
  if (AdsManager* ads = AdsManager::Get(engine())) ads->HIDE_BANNER();
  if (_bAdsOnButtonAfterCompleteFail) {
    CurrentScreenName.clear();
    // The first three levels never show this interstitial.
    if (ProgressStore(engine()).ReadInt(keys::kLevelNo, 0) >= 4) {
      Log::Info(kNextAdLog);
      if (AdsManager* ads = AdsManager::Get(engine()))
        ads->SHOW_INTERTITIAL(AdPlacement::OnSuccess);
    }
  }
}

Routine UIController::WaitForLoading() {
  co_await WaitRealtime(0.5);
  const std::int32_t levelNumber = ProgressStore(engine()).ReadInt(keys::kLevelNo, 0);
  if (levelNumber < i_TotalLevelsInGame) {
    ProgressStore(engine()).WriteInt(keys::kLevelNo, levelNumber + 1);
    engine().LoadScene(kGameplayScene);
  } else {
    // The last level is done: the menu opens on level selection (Next cleared its flags).
    engine().LoadScene(kMenuScene);
  }
}

void UIController::Revive() {
  // Without a recorded checkpoint there is nowhere to put the car: the failure panel stays and
  // the run's state is left as it is.
  reviveManager* rm = engine().FindObjectOfType<reviveManager>();
  if (rm == nullptr || rm->car.get() == nullptr || rm->revivePosition.get() == nullptr) return;
  obstacles::NewRun(GameSession::Of(*this));
  if (auto* recorder = rm->car.get()->GetComponent<ReplayRecorder>())
    recorder->AddEvent(ReplayEventKind::Revive);
  ifDone = false;
  // A result sequence still waiting from before the revive (the car coasting over the finish
  // after the hazard) belongs to the failed run: it must not end the revived one.
  ++revives_;
  // Its coin counter may already have started on the hidden completion panel; the revived run's
  // own completion counts from 0 again.
  isclaimReward = false;
  claimCoins = 0;
  shownCoins_ = -1;
  rm->Revive();
  // Such a sequence may already have switched to the end camera, and the finish trigger braked
  // the car with its drag of 2; the revived run drives with the chase camera and its own drag.
  if (GameManager* g = gm.get()) {
    if (GameObject* car = g->CurrentCar.get()) {
      if (auto* cam = car->GetComponent<finishCamera>()) SetActive(cam->endCamera, false);
      if (auto* body = car->GetComponent<Rigidbody>(); body != nullptr && drivingDrag_ >= 0)
        body->drag = drivingDrag_;
    }
    if (VehicleCamera* chase = g->chaseCamera.get()) chase->gameObject().SetActive(true);
  }
  if (AdsManager* ads = AdsManager::Get(engine())) ads->HIDE_BANNER();
}

}  // namespace sp
