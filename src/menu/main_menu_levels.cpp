// Level selection: star marks, lock marks, choosing a level and loading it.
#include <algorithm>

#include "menu/main_menu_controller.h"
#include "platform/engine/log.h"
#include "services/ads_manager.h"
#include "services/analytics_events.h"
#include "state/best_time.h"
#include "state/game_session.h"
#include "state/progress_store.h"
#include "state/scene_ids.h"
#include "state/sound_manager.h"

namespace sp {
namespace {

// Fills the level screen from saved progress and carries a chosen level into the gameplay scene.
// The display methods read stars and best times from the store and the lock state from
// unlockLevels, which has to be set before checkLevels runs. LevelSelect records the choice in the
// store and in lvnum; Startlevel does nothing while lvnum is 0 and otherwise starts
// WaitForLoading, which loads the scene after its waits. Levels count from 1 and the vectors from
// 0, so level n sits at index n - 1.
constexpr int kHighlightChild = 0;
constexpr int kLockChild = 5;
constexpr const char* kLevelNoLine = "Level no ";

// Only the upper bound is tested: the callers pass n - 1 with n starting at 1, so the index is
// never negative.
void ShowMark(const std::vector<Ref<GameObject>>& marks, int index) {
  if (index < static_cast<int>(marks.size()))
    SetActive(marks[static_cast<std::size_t>(index)], true);
}

void SetChildActive(GameObject& button, int child, bool active) {
  if (GameObject* c = button.child(child)) c->SetActive(active);
}

}  // namespace

void MainMenuController::ShowStarMarks() {
  // Clamped before the cast, because a negative count would turn into a huge unsigned size and
  // report missing marks.
  const auto covered = static_cast<std::size_t>(std::max(starLevels, 0));
  if (star1.size() < covered || star2.size() < covered || star3.size() < covered)
    Log::Error("menu", "the star marks do not cover all " + std::to_string(starLevels) +
                           " levels; levels without marks show none");
  // Marks are only ever switched on, so the scene authors them hidden.
  for (int n = 1; n <= starLevels; ++n) {
    int stars = ProgressStore(Component::engine()).ReadInt(keys::StarLevel(n), 0);
    // A level with no saved stars reads 0 and shows nothing. Marks add up: 2 stars light star1 and
    // star2 and leave star3 as the scene has it.
    if (stars < 1 || stars > 3) continue;
    ShowMark(star1, n - 1);
    if (stars >= 2) ShowMark(star2, n - 1);
    if (stars == 3) ShowMark(star3, n - 1);
  }
}

void MainMenuController::ShowBestTimes() {
  for (std::size_t i = 0; i < bestTimes.size(); ++i) {
    Text* text = bestTimes[i].get();
    if (text == nullptr) continue;
    const auto best = ReadBestTime(Component::engine(), static_cast<int>(i) + 1);
    text->text = best ? FormatRunTime(*best) : std::string();
  }
}

void MainMenuController::checkLevels() {
  for (std::size_t i = 0; i < levels.size(); ++i) {
    GameObject& button = *levels[i];
    SetChildActive(button, kHighlightChild, false);
    // unlockLevels is the highest open index, not a count: with 2, indices 0 to 2 (levels 1 to 3)
    // are open and index 3 onwards is locked.
    if (static_cast<int>(i) > unlockLevels) {
      SetChildActive(button, kLockChild, true);
    } else {
      SetChildActive(button, kLockChild, false);
      // A locked button keeps the interactable state the scene gave it.
      if (auto* b = button.GetComponent<Button>()) b->interactable = true;
    }
  }
}

void MainMenuController::LevelSelect(int no) {
  // Tested before anything is written, so a refused number leaves the stored level, lvnum and the
  // highlight as they were.
  if (no < 1 || no > static_cast<int>(levels.size())) {
    Log::Error("menu", "level " + std::to_string(no) + " is not one of the " +
                           std::to_string(levels.size()) + " level buttons; the choice is refused");
    return;
  }
  ProgressStore(Component::engine()).WriteInt(keys::kLevelNo, no);
  for (const Ref<GameObject>& level : levels) SetChildActive(*level, kHighlightChild, false);
  SetChildActive(*levels[static_cast<std::size_t>(no - 1)], kHighlightChild, true);
  lvnum = no;
  SetActive(selectbtn, true);
  SoundManager::Click(Component::engine());
}

void MainMenuController::Startlevel() {
  if (lvnum > 0 && !MoveRunning(Move::StartLevel)) StartCoroutine(WaitForLoading());
}

Routine MainMenuController::WaitForLoading() {
  ++Moves(Move::StartLevel);
  Log::Info(kLevelNoLine + std::to_string(lvnum));
  TogglePanel(fadepanel);
  co_await Wait(0.3);

  TogglePanel(fadepanel);
  SetActive(loading, true);
  co_await Wait(0.3);

  if (AdsManager* ads = AdsManager::Get(Component::engine()))
    ads->SHOW_INTERTITIAL(AdPlacement::Gameplay);
  co_await WaitRealtime(2);

  TogglePanel(fadepanel);
  co_await Wait(1);

  TogglePanel(fadepanel);
  // "LevelNo" was written by the last LevelSelect; the gameplay scene builds that level.
  Component::engine().LoadScene(kGameplaySceneName);
  --Moves(Move::StartLevel);
}

void MainMenuController::backFromLevelSelect() {
  if (MoveRunning(Move::BackToShowroom)) return;
  if (GameSession::Of(*this).anim) ToggleMenuButtonPanels();
  TrackEvent(Component::engine(), events::kLevelDesignEvents, events::kButtonClick,
             events::kBackLevelSelection);
  StartCoroutine(backcarsel());
  checkCarButtonMode();
  SoundManager::Click(Component::engine());
}

Routine MainMenuController::backcarsel() {
  ++Moves(Move::BackToShowroom);
  co_await Wait(1);
  TogglePanel(fadepanel);
  co_await Wait(1);
  // The screens are swapped between the two fade toggles, so level selection stays active for the
  // first two seconds after the tap.
  SetActive(CarSelect, true);
  SetActive(cam, true);
  SetActive(levelSelect, false);
  TogglePanel(fadepanel);
  --Moves(Move::BackToShowroom);
}

}  // namespace sp
