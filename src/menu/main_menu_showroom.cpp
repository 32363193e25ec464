// The car showroom: browsing, the stat bars, buying and equipping a car.
#include <algorithm>

#include "menu/main_menu_controller.h"
#include "platform/engine/log.h"
#include "services/ads_manager.h"
#include "services/analytics_events.h"
#include "state/progress_store.h"
#include "state/sound_manager.h"

namespace sp {
namespace {

// Lets the player browse, buy and equip cars, with currentCar as the shared index of the car on
// display. Each browsing step changes currentCar first, then refreshes the button, the displayed
// car and the stat bars, which MeterStep fills over one second. EquipCar sends an owned car
// straight into the carselected sequence; for another car it tests the price and balance, then
// sells at once or leaves the answer to ConfirmPurchase or CancelPurchase. Ownership, coins and
// the chosen car are read from the store each time they are needed. A stat without a table entry
// counts as 0.
float EntryOr0(const std::vector<float>& table, int i) {
  return i >= 0 && i < static_cast<int>(table.size()) ? table[static_cast<std::size_t>(i)] : 0.0f;
}

void SetFill(const Ref<GameObject>& bar, float amount) {
  if (GameObject* o = bar.get())
    if (auto* image = o->GetComponent<Image>()) image->fillAmount = amount;
}

}  // namespace

void MainMenuController::WritePriceLabels() {
  // Prices drive the loop, and a car without a usable label is reported and skipped so that the
  // later labels are still written.
  for (std::size_t i = 0; i < carPrices.size(); ++i) {
    GameObject* label = i < price.size() ? price[i].get() : nullptr;
    Text* text = label != nullptr ? label->GetComponent<Text>() : nullptr;
    if (text == nullptr) {
      Log::Error("menu", "car " + std::to_string(i) + " has a price but no price label");
      continue;
    }
    text->text = std::to_string(carPrices[i]);
  }
}

void MainMenuController::ShowCarAtPoint(int carNo) {
  // The callers hide all cars before this call, so an out-of-range number leaves the display point
  // empty.
  if (carNo < 0 || carNo >= static_cast<int>(cars.size())) return;
  GameObject& car = *cars[static_cast<std::size_t>(carNo)];
  car.transform().SetPosition(carPoint->transform().position());
  car.SetActive(true);
  if (Text* name = carName.get())
    name->text = carNo < static_cast<int>(carNames.size())
                     ? carNames[static_cast<std::size_t>(carNo)]
                     : std::string();
}

// Redraws the current car without touching the buy button; a caller that needs the button
// refreshed calls checkCarButtonMode as well.
void MainMenuController::checkCar() {
  for (const Ref<GameObject>& car : cars) SetActive(car, false);
  ShowCarAtPoint(currentCar);
  startMeterLerp();
}

void MainMenuController::left() {
  if (currentCar > 0) {
    for (const Ref<GameObject>& car : cars) SetActive(car, false);
    // Changed before the three calls below, since each of them works from currentCar.
    --currentCar;
    checkCarButtonMode();
    ShowCarAtPoint(currentCar);
    startMeterLerp();
  }
  SoundManager::Click(Component::engine());
}

void MainMenuController::right() {
  // The size is made signed before 1 is subtracted: with no cars the limit is -1 and the step is
  // refused, where an unsigned size would wrap to a huge limit.
  if (currentCar < static_cast<int>(cars.size()) - 1) {
    for (const Ref<GameObject>& car : cars) SetActive(car, false);
    ++currentCar;
    checkCarButtonMode();
    ShowCarAtPoint(currentCar);
    startMeterLerp();
  }
  SoundManager::Click(Component::engine());
}

void MainMenuController::checkCarButtonMode() {
  Image* look = buyButtonCar->gameObject().GetComponent<Image>();
  auto show = [&](const std::string& sprite) {
    if (look != nullptr) look->sprite = sprite;
  };
  // Car 0 gets the owned look even when the store does not list it.
  if (checkIfCarBought(currentCar) || currentCar == 0) {
    show(select);
    if (Image* tag = prices.get()) tag->gameObject().SetActive(false);
  } else {
    if (Image* tag = prices.get()) tag->gameObject().SetActive(true);
    for (const Ref<GameObject>& label : price) SetActive(label, false);
    if (currentCar < static_cast<int>(price.size()))
      SetActive(price[static_cast<std::size_t>(currentCar)], true);
    show(Buy);
  }
  // Comes last so that it overrides the sprite set above. With nothing stored the default is 0,
  // which marks car 0 as the chosen one.
  if (ProgressStore(Component::engine()).ReadInt(keys::kCarNo, 0) == currentCar) show(selected);
}

bool MainMenuController::checkIfCarBought(int carNo) const {
  // One character per owned car, so only cars 0 to 9 can ever match.
  const std::string owned = ProgressStore(Component::engine()).ReadText(keys::kBought, "");
  // The number is compared as text with single characters: with "023" stored, cars 0, 2 and 3
  // match and car 1 does not.
  const std::string wanted = std::to_string(carNo);
  return std::any_of(owned.begin(), owned.end(),
                     [&](char c) { return std::string(1, c) == wanted; });
}

void MainMenuController::EquipCar() {
  if (MoveRunning(Move::Equip)) return;
  if (checkIfCarBought(currentCar)) {
    StartCoroutine(carselected());
    ProgressStore(Component::engine()).WriteInt(keys::kCarNo, currentCar);
  } else if (currentCar < 0 || currentCar >= static_cast<int>(carPrices.size())) {
    Log::Error("menu", "car " + std::to_string(currentCar) + " has no price; it cannot be bought");
  } else {
    const int carPrice = carPrices[static_cast<std::size_t>(currentCar)];
    // A balance equal to the price is enough: at a price of 2000, 2000 coins go on to the sale and
    // 1999 bring up the pop-up.
    if (ProgressStore(Component::engine()).ReadInt(keys::kCoins, 0) < carPrice) {
      StartCoroutine(WaitForNoCoins());
    } else if (carPrice > 0 && buyConfirm.get() != nullptr) {
      // Coins are spent only on a yes: the sale waits for the answer. Asked once: a second tap
      // while the question is up changes nothing.
      if (askedCar_ < 0) {
        askedCar_ = currentCar;
        // The fallback name counts from 1, so an unnamed car at index 3 is asked about as "car 4".
        const std::string name = currentCar < static_cast<int>(carNames.size())
                                     ? carNames[static_cast<std::size_t>(currentCar)]
                                     : "car " + std::to_string(currentCar + 1);
        if (Text* q = buyQuestion.get())
          q->text = "Buy " + name + " for " + std::to_string(carPrice) + " coins?";
        SetActive(buyConfirm, true);
      }
    } else {
      SellCurrentCar(carPrice);
    }
  }
  SoundManager::Click(Component::engine());
  UpdateCoins();
}

// Expects callers to have tested price and balance. Ownership is stored before the button is
// refreshed, so the refresh already finds the car owned. Buying car 3 for 2000 with 2500 coins and
// "02" stored leaves "023" and 500 coins.
void MainMenuController::SellCurrentCar(int carPrice) {
  ProgressStore(Component::engine())
      .WriteText(keys::kBought, ProgressStore(Component::engine()).ReadText(keys::kBought, "") +
                                    std::to_string(currentCar));
  // The balance is taken from the store just tested, not from a copy that a coin writer may
  // have left behind: a stale copy would lose coins or write a negative balance.
  TotalCoins = ProgressStore(Component::engine()).ReadInt(keys::kCoins, 0) - carPrice;
  ProgressStore(Component::engine()).WriteInt(keys::kCoins, TotalCoins);
  StartCoroutine(carselected());
  // Runs before "CarNo" is written, so a fresh purchase shows `select`, not `selected`.
  checkCarButtonMode();
  ProgressStore(Component::engine()).WriteInt(keys::kCarNo, currentCar);
  TrackCustomEvent(Component::engine(), events::kCarSelected);
}

void MainMenuController::ConfirmPurchase() {
  // The question is closed before any test can return, so whatever the outcome, a later tap on the
  // equip control can ask again.
  const int asked = askedCar_;
  askedCar_ = -1;
  SetActive(buyConfirm, false);
  // Browsing does not close the question, so a yes counts only while the car asked about is still
  // the one shown; SellCurrentCar works on currentCar, not on the asked number.
  if (asked < 0 || asked != currentCar || MoveRunning(Move::Equip)) return;
  // The sale as the equip control makes it, tested again: the balance or the ownership may
  // have changed while the question was up.
  if (checkIfCarBought(asked)) return;
  // The index needs no new range test, because EquipCar sets askedCar_ only after checking it
  // against carPrices.
  const int carPrice = carPrices[static_cast<std::size_t>(asked)];
  if (ProgressStore(Component::engine()).ReadInt(keys::kCoins, 0) < carPrice)
    StartCoroutine(WaitForNoCoins());
  else
    SellCurrentCar(carPrice);
  SoundManager::Click(Component::engine());
  UpdateCoins();
}

void MainMenuController::CancelPurchase() {
  askedCar_ = -1;
  SetActive(buyConfirm, false);
  SoundManager::Click(Component::engine());
}

Routine MainMenuController::WaitForNoCoins() {
  SetActive(noCoinsPopUp, true);
  co_await WaitRealtime(3);
}

// Takes the player from the showroom to level selection behind the loading screen. The four fade
// toggles cancel out in pairs, and the waits add up to 3.1 seconds, during which EquipCar ignores
// taps and ConfirmPurchase sells nothing.
Routine MainMenuController::carselected() {
  ++Moves(Move::Equip);
  TrackEvent(Component::engine(), events::kLevelDesignEvents, events::kButtonClick,
             events::kCarSelect);
  TogglePanel(fadepanel);
  co_await Wait(1);

  TogglePanel(fadepanel);
  SetActive(loading, true);
  SetActive(CarSelect, false);
  ToggleMenuButtonPanels();
  co_await Wait(0.3);

  if (AdsManager* ads = AdsManager::Get(Component::engine()))
    ads->SHOW_INTERTITIAL(AdPlacement::SelectionScene);
  co_await Wait(1.5);

  TogglePanel(fadepanel);
  co_await Wait(0.3);

  TogglePanel(fadepanel);
  SetActive(levelSelect, true);
  SetActive(cam, false);
  SetActive(loading, false);
  --Moves(Move::Equip);
}

// Restarts the fill from empty, even in the middle of a running one. The tick count has to be
// cleared too, because MeterStep recomputes currentTime from it.
void MainMenuController::startMeterLerp() {
  meterLerp = true;
  currentTime = 0;
  meterTicks_ = 0;
}

void MainMenuController::MeterStep() {
  meterTicks_ += Component::engine().deltaTicks();
  currentTime = static_cast<float>(TicksToSeconds(meterTicks_));
  percentageCompleted = currentTime;
  // The last frame usually runs past one second; the cap keeps a bar from overshooting. A stat of
  // 0.8 shows 0.4 after half a second and still 0.8 at 1.02 seconds.
  const float grown = std::min(1.0f, percentageCompleted);
  SetFill(topspeed, EntryOr0(topspeedfill, currentCar) * grown);
  SetFill(engine, EntryOr0(enginefill, currentCar) * grown);
  SetFill(acceleration, EntryOr0(accelerationfill, currentCar) * grown);
  SetFill(grip, EntryOr0(gripfill, currentCar) * grown);
  SetFill(brake, EntryOr0(brakefill, currentCar) * grown);
  // Cleared only after the bars were set with the full factor, so the fill ends on the table
  // values.
  if (percentageCompleted >= 1) meterLerp = false;
}

}  // namespace sp
