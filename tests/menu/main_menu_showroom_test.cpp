// The car showroom: stat tables and bars, browsing, the equip control, buying and equipping.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "content/cars.h"
#include "content/catalogue.h"
#include "menu/main_menu_controller.h"
#include "menu_scene_fixture.h"

namespace sp::testing {
namespace {

// A car's five bars in the showroom's order (top speed, engine, acceleration, grip, brake), from
// the car list the handling is derived from: the showroom must show what the car drives by.
std::array<float, 5> CarBars(int car) {
  // The car number indexes the list with no range check, so callers must pass 0 up to one less
  // than the number of cars.
  const CarStats& s = ShippedCatalogue().cars[static_cast<std::size_t>(car)].stats;
  return {s.topSpeed, s.engine, s.acceleration, s.grip, s.brake};
}

// The helpers reach the controller through mc(), which asserts that one exists, so a test has to
// open the menu before it calls them.
class ShowroomTest : public MenuSceneTest {
 protected:
  std::array<float, 5> Bars() {
    MainMenuController& c = mc();
    std::array<float, 5> out{};
    // The order has to match CarBars, because tests compare the two arrays index by index.
    // Pointers to the controller's references let one loop read the five images without copying a
    // reference.
    const Ref<GameObject>* bars[] = {&c.topspeed, &c.engine, &c.acceleration, &c.grip, &c.brake};
    for (int i = 0; i < 5; ++i) out[i] = (*bars[i])->GetComponent<Image>()->fillAmount;
    return out;
  }
  // The equip control as the player uses it: a sale's question is answered yes.
  void EquipAndConfirm() {
    // An owned or free car is equipped by the first call and leaves no question up, so the yes is
    // given only when the question is on screen. A sale the coins do not cover also ends after the
    // first call, with nothing bought.
    MainMenuController& c = mc();
    c.EquipCar();
    if (Shown(c.buyConfirm)) c.ConfirmPurchase();
  }
  std::string Question() { return mc().buyQuestion->text; }
  // Gives the index of the active car, or -1 when none is active. The loop runs on past the first
  // hit so that a second active car fails the test instead of going unnoticed.
  int ShownCar() {
    MainMenuController& c = mc();
    int shown = -1;
    for (std::size_t i = 0; i < c.cars.size(); ++i)
      if (c.cars[i]->activeSelf()) {
        EXPECT_EQ(shown, -1) << "two cars on show";
        shown = static_cast<int>(i);
      }
    return shown;
  }
};

TEST_F(ShowroomTest, StartWritesTheStatTablesAndThePriceLabels) {
  OpenMenu();
  MainMenuController& c = mc();
  const std::vector<float>* tables[] = {&c.topspeedfill, &c.enginefill, &c.accelerationfill,
                                        &c.gripfill, &c.brakefill};
  for (int bar = 0; bar < 5; ++bar) {
    // The size is asserted rather than expected because the loop below indexes the table by car; a
    // shorter table would be read past its end.
    ASSERT_EQ(tables[bar]->size(), ShippedCatalogue().cars.size())
        << "bar " << bar << ": one entry per car";
    for (int car = 0; car < static_cast<int>(ShippedCatalogue().cars.size()); ++car)
      EXPECT_FLOAT_EQ((*tables[bar])[static_cast<std::size_t>(car)], CarBars(car)[bar])
          << "bar " << bar << ", car " << car;
  }

  // Both sizes are settled before any label is read: the loop below uses one index for labels and
  // prices, and other tests index the prices by car number.
  ASSERT_EQ(c.price.size(), c.carPrices.size());
  ASSERT_EQ(c.carPrices.size(), c.cars.size());
  EXPECT_EQ(c.carPrices[0], 0) << "the first car is free";
  for (std::size_t i = 0; i < c.price.size(); ++i)
    EXPECT_EQ(c.price[i]->GetComponent<Text>()->text, std::to_string(c.carPrices[i])) << i;
}

// The car number means the same car in the showroom and on the course (the bars each car shows
// are checked against the car list above).
TEST_F(ShowroomTest, ShowroomCarsAreTheGameplayCarsInOrderWithTheirBars) {
  OpenMenu();
  MainMenuController& c = mc();
  ASSERT_EQ(c.cars.size(), ShippedCatalogue().cars.size());
  for (std::size_t i = 0; i < c.cars.size(); ++i) {
    EXPECT_EQ(c.cars[i]->name(), ShippedCatalogue().cars[i].name) << i;
    EXPECT_NE(c.cars[i]->GetComponent<VehicleController>(), nullptr) << i;
  }
  // Starts at 1 because each price is compared with the one before it. Strictly greater means that
  // two cars at the same price fail as well.
  for (std::size_t i = 1; i < c.carPrices.size(); ++i)
    EXPECT_GT(c.carPrices[i], c.carPrices[i - 1]) << "prices rise with the car number";
}

class StatBars : public ShowroomTest, public ::testing::WithParamInterface<int> {};

// Progress is counted in frames of 1/60 s. Opening the menu runs one and the first wait 29 more,
// so 30 of 60 have passed and each bar stands at half its value. Another 30 frames complete the
// second, after which the bars hold the exact values and meterLerp is off.
TEST_P(StatBars, GrowFromEmptyToTheCarsValuesInOneSecond) {
  const int car = GetParam();
  // Stored before the menu opens, since the start of the menu takes the car to show from this
  // entry.
  ProgressStore(engine()).WriteInt(keys::kCarNo, car);
  OpenMenu();
  EXPECT_EQ(ShownCar(), car);
  Seconds(0.5 - kFrame);  // the first frame already grew them by one frame
  for (int bar = 0; bar < 5; ++bar) EXPECT_NEAR(Bars()[bar], CarBars(car)[bar] * 0.5f, 1e-4f);
  Seconds(0.5);
  for (int bar = 0; bar < 5; ++bar) EXPECT_FLOAT_EQ(Bars()[bar], CarBars(car)[bar]) << bar;
  EXPECT_FALSE(mc().meterLerp);
}

// The upper bound is exclusive, so this runs cars 0 to 5. A car added to the list needs a higher
// bound here.
INSTANTIATE_TEST_SUITE_P(Menu, StatBars, ::testing::Range(0, 6));

// Browsing from a car with one control: where it ends, and whether anything moved.
struct BrowseCase {
  int from;
  bool right;
  int to;
};

class Browsing : public ShowroomTest, public ::testing::WithParamInterface<BrowseCase> {};

// The stored car is the starting point of each case. InShowroom lets more than three seconds pass,
// so the one-second bar growth is over before the step, and meterLerp can be on afterwards only if
// the step restarted it.
TEST_P(Browsing, StepsOneCarAndStopsAtEitherEnd) {
  const BrowseCase& b = GetParam();
  ProgressStore(engine()).WriteInt(keys::kCarNo, b.from);
  MainMenuController& c = InShowroom();
  const auto barsBefore = Bars();
  const int clicks = Clicks();

  b.right ? c.right() : c.left();
  EXPECT_EQ(Clicks(), clicks + 1) << "the click sounds also when nothing moves";
  EXPECT_EQ(c.currentCar, b.to);
  EXPECT_EQ(ShownCar(), b.to);
  // The car on show has to stand at the showroom's own point, so a step must place the new car
  // there as well as activate it.
  EXPECT_EQ(c.cars[static_cast<std::size_t>(b.to)]->transform().position(),
            c.carPoint->transform().position());
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kCarNo, -1), b.from) << "browsing never equips";
  const bool moved = b.to != b.from;
  EXPECT_EQ(c.meterLerp, moved);
  Frames(1);
  if (moved) {
    // One frame after the step the bars have had 1/60 of their second. A value of 0.6, for
    // example, should read 0.01, which also shows that growth began at zero and not at the
    // previous car's level.
    for (int bar = 0; bar < 5; ++bar)
      EXPECT_NEAR(Bars()[bar], CarBars(b.to)[bar] / 60.0f, 1e-4f) << "restarted from empty";
  } else {
    EXPECT_EQ(Bars(), barsBefore);
  }
}

// The pairs 5 to 5 and 0 to 0 are the two ends, where a step must neither wrap round nor restart
// the bars. The upper end assumes six cars.
INSTANTIATE_TEST_SUITE_P(Menu, Browsing,
                         ::testing::Values(BrowseCase{0, true, 1}, BrowseCase{3, true, 4},
                                           BrowseCase{4, true, 5}, BrowseCase{5, true, 5},
                                           BrowseCase{3, false, 2}, BrowseCase{1, false, 0},
                                           BrowseCase{0, false, 0}));

// The equip control for the car on show, given what is owned and equipped.
struct ButtonCase {
  // One digit for each car bought: "35" means cars 3 and 5.
  const char* bought;
  int carNo;
  int shown;
  const char* sprite;
  bool priceTag;
};

class EquipButtonLook : public ShowroomTest, public ::testing::WithParamInterface<ButtonCase> {};

// The sprite and the price tag are checked separately because they follow different rules. Being
// equipped gives "selected" even for a car that was not bought, while the tag depends on
// ownership: car 4 equipped but not bought still shows its price. Car 0 shows no tag even with
// nothing bought.
TEST_P(EquipButtonLook, SaysBuySelectOrSelected) {
  const ButtonCase& b = GetParam();
  ProgressStore(engine()).WriteText(keys::kBought, b.bought);
  ProgressStore(engine()).WriteInt(keys::kCarNo, b.carNo);
  OpenMenu();
  MainMenuController& c = mc();
  // Setting the car directly moves no model and refreshes nothing, so the look has to be
  // recomputed by the call that follows.
  c.currentCar = b.shown;
  c.checkCarButtonMode();
  EXPECT_EQ(EquipSprite(), b.sprite);
  EXPECT_EQ(c.prices->gameObject().activeSelf(), b.priceTag);
  // The individual labels matter only while their parent is up; then exactly the one for the shown
  // car may be active.
  if (b.priceTag) {
    for (std::size_t i = 0; i < c.price.size(); ++i)
      EXPECT_EQ(c.price[i]->activeSelf(), static_cast<int>(i) == b.shown) << "label " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Menu, EquipButtonLook,
                         ::testing::Values(ButtonCase{"", 0, 0, "selected", false},
                                           ButtonCase{"", 0, 3, "Buy", true},
                                           ButtonCase{"35", 0, 3, "select", false},
                                           ButtonCase{"35", 3, 3, "selected", false},
                                           ButtonCase{"35", 3, 0, "select", false},
                                           ButtonCase{"12", 0, 5, "Buy", true},
                                           // Only reachable through a store from elsewhere.
                                           ButtonCase{"", 4, 4, "selected", true}));

struct OwnedCase {
  const char* bought;
  int car;
  bool owned;
};

class Ownership : public MenuSceneTest, public ::testing::WithParamInterface<OwnedCase> {};

// The stored text is read digit by digit and not as a number. "12" therefore owns cars 1 and 2 but
// not car 12, and "10" does not own car 10. A number outside one digit, such as -3, is not owned,
// and neither is car 0 until its own digit is stored.
TEST_P(Ownership, OneCharacterPerCar) {
  ProgressStore(engine()).WriteText(keys::kBought, GetParam().bought);
  OpenMenu();
  EXPECT_EQ(mc().checkIfCarBought(GetParam().car), GetParam().owned);
}

INSTANTIATE_TEST_SUITE_P(Menu, Ownership,
                         ::testing::Values(OwnedCase{"", 0, false}, OwnedCase{"35", 3, true},
                                           OwnedCase{"35", 5, true}, OwnedCase{"35", 0, false},
                                           OwnedCase{"351", 1, true}, OwnedCase{"12", 1, true},
                                           OwnedCase{"12", 2, true}, OwnedCase{"12", 12, false},
                                           OwnedCase{"10", 10, false}, OwnedCase{"0", 0, true},
                                           OwnedCase{"3", -3, false}));

TEST_F(ShowroomTest, BuyingWithExactlyThePriceTakesEveryCoinAndMovesOn) {
  ProgressStore(engine()).WriteText(keys::kBought, "12");
  OpenMenuAndSettle();
  const int carPrice = mc().carPrices[3];
  // The coins are written after the menu has opened, so UpdateCoins is needed to bring the
  // controller's total and the coin texts level with the store.
  ProgressStore(engine()).WriteInt(keys::kCoins, carPrice);
  mc().UpdateCoins();
  mc().PlayButton();
  Seconds(3.1);
  MainMenuController& c = mc();
  // No car number is stored, so browsing starts at car 0 and three steps reach car 3, whose price
  // was put in the store.
  for (int i = 0; i < 3; ++i) c.right();
  const int clicks = Clicks();

  ASSERT_TRUE(Tap("#EquipButton"));
  EXPECT_EQ(ProgressStore(engine()).ReadText(keys::kBought, ""), "12") << "asked first";
  ASSERT_TRUE(Tap("#ConfirmPurchase"));
  // A sale appends the car's digit to what was there: "12" becomes "123".
  EXPECT_EQ(ProgressStore(engine()).ReadText(keys::kBought, ""), "123");
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kCoins, -1), 0);
  EXPECT_EQ(c.TotalCoins, 0);
  for (const Ref<Text>& t : c.coinText) EXPECT_EQ(t->text, "0");
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kCarNo, -1), 3);
  EXPECT_EQ(CustomEventCount("MainMenu car Selected"), 1);
  EXPECT_EQ(EventCount("LevelDesignEvents", "ButtonClick", "CarSelect"), 1);
  EXPECT_EQ(EquipSprite(), "select") << "the look is set before the car is equipped";
  EXPECT_EQ(Clicks(), clicks + 2) << "one for the equip control, one for the answer";
  EXPECT_FALSE(Shown(c.noCoinsPopUp));

  // The move to level selection is followed in stages from the confirmed sale: after 1 s the
  // loading view has replaced the showroom, at 3.0 s the levels are still hidden, and six frames
  // later they are up. Changing the length of the move means changing these waits.
  Seconds(1);
  EXPECT_FALSE(Shown(c.CarSelect));
  EXPECT_TRUE(Shown(c.loading));
  Seconds(2);  // 3.0 s
  EXPECT_FALSE(Shown(c.levelSelect));
  Seconds(0.1);  // 3.1 s
  EXPECT_TRUE(Shown(c.levelSelect));
  EXPECT_FALSE(Shown(c.cam));
  EXPECT_FALSE(Shown(c.loading));
}

TEST_F(ShowroomTest, OneCoinShortShowsThePopupAndChangesNothing) {
  ProgressStore(engine()).WriteText(keys::kBought, "12");
  OpenMenuAndSettle();
  // One below the price is the highest balance that must be refused; the test above covers the
  // lowest that must be accepted.
  const int coins = mc().carPrices[3] - 1;
  ProgressStore(engine()).WriteInt(keys::kCoins, coins);
  mc().UpdateCoins();
  mc().PlayButton();
  Seconds(3.1);
  MainMenuController& c = mc();
  for (int i = 0; i < 3; ++i) c.right();
  const int clicks = Clicks();

  c.EquipCar();
  EXPECT_TRUE(Shown(c.noCoinsPopUp));
  EXPECT_EQ(ProgressStore(engine()).ReadText(keys::kBought, ""), "12");
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kCoins, -1), coins);
  // Nothing stored a car number beforehand, so a missing entry proves that neither opening the
  // menu, browsing nor the refused sale wrote one.
  EXPECT_FALSE(ProgressStore(engine()).HasEntry(keys::kCarNo));
  EXPECT_EQ(c.TotalCoins, coins);
  for (const Ref<Text>& t : c.coinText) EXPECT_EQ(t->text, std::to_string(coins));
  EXPECT_EQ(CustomEventCount("MainMenu car Selected"), 0);
  EXPECT_EQ(EventCount("LevelDesignEvents", "ButtonClick", "CarSelect"), 0);
  EXPECT_EQ(Clicks(), clicks + 1);
  // Longer than the 3.1 s a successful equip takes to reach level selection, so a move started by
  // mistake would have finished by now.
  Seconds(4);
  EXPECT_TRUE(Shown(c.CarSelect)) << "no move to level selection";
  EXPECT_TRUE(Shown(c.noCoinsPopUp)) << "the popup stays until its own control closes it";
  ASSERT_TRUE(Tap("#CloseNoCoins"));
  EXPECT_FALSE(Shown(c.noCoinsPopUp));
}

// The equip control on a car: what "Bought" and "Coins" hold afterwards and whether it was a sale.
struct EquipCase {
  const char* name;
  const char* bought;
  int car;
  int coins;  // -1: the car's price
  const char* boughtAfter;
  bool sale;
};

class Equipping : public ShowroomTest, public ::testing::WithParamInterface<EquipCase> {};

// Owned cars and sales run through the same checks, and only the amount paid and the sale event
// differ. With "1" stored and 50000 coins, car 4 leaves "14" and 50000 less its price. Car 0 with
// nothing bought counts as a sale at price 0: its digit is stored and the event sent, though no
// coins go and no question is asked.
TEST_P(Equipping, EquipsOwnedCarsAndSellsTheOthers) {
  const EquipCase& e = GetParam();
  ProgressStore(engine()).WriteText(keys::kBought, e.bought);
  OpenMenuAndSettle();
  MainMenuController& c = mc();
  // Only a negative entry stands for the price; 0 is a real balance, used to show that an owned
  // car can be equipped without coins.
  const int coins = e.coins >= 0 ? e.coins : c.carPrices[static_cast<std::size_t>(e.car)];
  ProgressStore(engine()).WriteInt(keys::kCoins, coins);
  c.UpdateCoins();
  c.currentCar = e.car;

  EquipAndConfirm();
  const int paid = e.sale ? c.carPrices[static_cast<std::size_t>(e.car)] : 0;
  EXPECT_EQ(ProgressStore(engine()).ReadText(keys::kBought, ""), e.boughtAfter);
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kCoins, -1), coins - paid);
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kCarNo, -1), e.car);
  EXPECT_EQ(CustomEventCount("MainMenu car Selected"), e.sale ? 1 : 0);
  EXPECT_EQ(EventCount("LevelDesignEvents", "ButtonClick", "CarSelect"), 1);
  Seconds(3.1);
  EXPECT_TRUE(Shown(c.levelSelect));
}

INSTANTIATE_TEST_SUITE_P(
    Menu, Equipping,
    ::testing::Values(EquipCase{"OwnedCar", "35", 5, 20000, "35", false},
                      EquipCase{"OwnedCarWithNoCoins", "2", 2, 0, "2", false},
                      EquipCase{"CarZeroIsBoughtForItsPrice", "", 0, 0, "0", true},
                      EquipCase{"CarZeroOwnedAlready", "40", 0, 0, "40", false},
                      EquipCase{"SaleWithCoinsToSpare", "1", 4, 50000, "14", true},
                      EquipCase{"ExactPrice", "", 5, -1, "5", true}),
    [](const auto& info) { return info.param.name; });

TEST_F(ShowroomTest, SaleTakesThePriceFromTheStoredBalanceNotAStaleCopy) {
  OpenMenuAndSettle();
  MainMenuController& c = mc();
  // A writer that did not refresh the displays leaves the menu's copy behind the store.
  const int carPrice = c.carPrices[4];
  ProgressStore(engine()).WriteInt(keys::kCoins, carPrice + 250);
  // Makes sure the two balances really differ before the sale; otherwise the test could not tell
  // which one was used. Taking the price from the menu's 0 would give a negative result, while the
  // stored balance leaves 250.
  ASSERT_EQ(c.TotalCoins, 0);
  c.currentCar = 4;
  EquipAndConfirm();
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kCoins, -1), 250);
  EXPECT_EQ(c.TotalCoins, 250);
  EXPECT_EQ(ProgressStore(engine()).ReadText(keys::kBought, ""), "4");
}

// Each car's name is on screen with it, whichever way the player came to it.
TEST_F(ShowroomTest, EveryCarShowsItsOwnName) {
  OpenMenuAndSettle();
  MainMenuController& c = mc();
  c.PlayButton();
  Seconds(3.1);
  ASSERT_EQ(c.carNames.size(), c.cars.size());
  EXPECT_EQ(c.carName->text, ShippedCatalogue().cars[0].name);
  for (std::size_t i = 1; i < c.cars.size(); ++i) {
    c.right();
    EXPECT_EQ(c.carName->text, ShippedCatalogue().cars[i].name) << i;
  }
  // Walks back from the last car but one to car 0. The test decrements before the body runs, so
  // with six cars the body sees 4 down to 0, and the unsigned index is never used after it wraps.
  for (std::size_t i = c.cars.size() - 1; i-- > 0;) {
    c.left();
    EXPECT_EQ(c.carName->text, ShippedCatalogue().cars[i].name) << i;
  }
  EXPECT_TRUE(Shown(c.carName->gameObject()));
}

// A sale asks once, with the car's own name and price, and spends nothing until the answer is
// yes; cancelling, or a second tap while the question is up, spends nothing.
TEST_F(ShowroomTest, ASaleAsksOnceAndCancellingSpendsNothing) {
  OpenMenuAndSettle();
  MainMenuController& c = mc();
  // Has to cover the price of each car, or a dear one would bring up the no-coins popup instead of
  // the question.
  ProgressStore(engine()).WriteInt(keys::kCoins, 50000);
  c.UpdateCoins();
  c.PlayButton();
  Seconds(3.1);
  // Car 0 is left out because it is free and so raises no question.
  for (std::size_t car = 1; car < c.cars.size(); ++car) {
    c.right();
    const std::string question = "Buy " + ShippedCatalogue().cars[car].name + " for " +
                                 std::to_string(c.carPrices[car]) + " coins?";
    // Read after the step to the right, so that only three clicks count: the tap, the repeated
    // equip call and the cancel.
    const int clicks = Clicks();
    ASSERT_TRUE(Tap("#EquipButton"));
    EXPECT_TRUE(Shown(c.buyConfirm)) << car;
    EXPECT_EQ(Question(), question);
    c.EquipCar();  // the control again, while the question is up
    EXPECT_EQ(Question(), question);
    ASSERT_TRUE(Tap("#CancelPurchase"));
    EXPECT_FALSE(Shown(c.buyConfirm));
    EXPECT_EQ(Clicks(), clicks + 3) << "every control clicks";
    EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kCoins, -1), 50000) << car;
    EXPECT_EQ(ProgressStore(engine()).ReadText(keys::kBought, ""), "") << car;
    EXPECT_FALSE(ProgressStore(engine()).HasEntry(keys::kCarNo)) << car;
    EXPECT_EQ(CustomEventCount("MainMenu car Selected"), 0);
    // Cancelling has to drop the pending sale, not just hide the question, or this call would
    // still buy the car.
    c.ConfirmPurchase();  // a late yes to a question no longer asked
    EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kCoins, -1), 50000) << car;
  }
}

// Only a sale that spends coins asks: an owned car, a free one and one the coins do not cover
// go on as before.
struct AskCase {
  const char* name;
  const char* bought;
  int car;
  int coins;  // -1: the car's price
  bool asked;
  bool noCoins;
};

class WhoIsAsked : public ShowroomTest, public ::testing::WithParamInterface<AskCase> {};

// Each case starts with no stored car number, so the presence of the entry after a single press
// shows whether the car was equipped at once. A question and a refusal must both leave it missing.
TEST_P(WhoIsAsked, OnlyASaleThatSpendsCoins) {
  const AskCase& a = GetParam();
  ProgressStore(engine()).WriteText(keys::kBought, a.bought);
  OpenMenuAndSettle();
  MainMenuController& c = mc();
  const int coins = a.coins >= 0 ? a.coins : c.carPrices[static_cast<std::size_t>(a.car)];
  // The menu's own total is not refreshed here, so the choice between question and popup has to
  // come from the stored balance.
  ProgressStore(engine()).WriteInt(keys::kCoins, coins);
  c.currentCar = a.car;
  c.EquipCar();
  EXPECT_EQ(Shown(c.buyConfirm), a.asked);
  EXPECT_EQ(Shown(c.noCoinsPopUp), a.noCoins);
  EXPECT_EQ(ProgressStore(engine()).HasEntry(keys::kCarNo), !a.asked && !a.noCoins)
      << "equipped at once unless asked or refused";
}

INSTANTIATE_TEST_SUITE_P(Menu, WhoIsAsked,
                         ::testing::Values(AskCase{"CarForSale", "", 2, -1, true, false},
                                           AskCase{"OwnedCar", "2", 2, 0, false, false},
                                           AskCase{"FreeCar", "", 0, 0, false, false},
                                           AskCase{"TooDear", "", 2, 10, false, true}),
                         [](const auto& info) { return info.param.name; });

// The yes tests the coins again: a balance that fell below the price while the question was up
// shows the no-coins popup and takes nothing.
TEST_F(ShowroomTest, AYesToACarNoLongerAffordableTakesNothing) {
  OpenMenuAndSettle();
  MainMenuController& c = mc();
  const int carPrice = c.carPrices[3];
  ProgressStore(engine()).WriteInt(keys::kCoins, carPrice);
  c.currentCar = 3;
  c.EquipCar();
  ASSERT_TRUE(Shown(c.buyConfirm));
  // Lowers the balance between the question and the answer, so the check made when the question
  // was raised no longer holds.
  ProgressStore(engine()).WriteInt(keys::kCoins, carPrice - 1);
  c.ConfirmPurchase();
  EXPECT_FALSE(Shown(c.buyConfirm));
  EXPECT_TRUE(Shown(c.noCoinsPopUp));
  EXPECT_EQ(ProgressStore(engine()).ReadInt(keys::kCoins, -1), carPrice - 1);
  EXPECT_EQ(ProgressStore(engine()).ReadText(keys::kBought, ""), "");
}

}  // namespace
}  // namespace sp::testing
