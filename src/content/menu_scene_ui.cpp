// The menu's screens: main menu with its six button groups, showroom, level selection, settings.
#include "content/menu_scene_ui.h"

#include <algorithm>
#include <string>

#include "content/ui_builder.h"
#include "menu/daily_rewards_interface.h"
#include "platform/engine/log.h"
#include "platform/tween/panel_tween.h"

namespace sp::menu_ui {
namespace {

constexpr Color kDim{0, 0, 0, 0.55f};
constexpr Color kScreenBack{0.06f, 0.08f, 0.12f, 0.82f};
constexpr Color kGold = Color::Bytes(255, 196, 64);
constexpr Color kGreen = Color::Bytes(46, 170, 90);
constexpr Color kGrey = Color::Bytes(90, 96, 110);

// A main-menu button group that slides in from `closedOffset` when the menu opens.
GameObject& ButtonGroup(GameObject& parent, const char* name, Rect rect, Vec2 closedOffset) {
  // The tween sits on the group and the button is its child, so moving and fading the group
  // carries the button along. The offset has to clear the screen edge: a group at x 24 and 240
  // wide, closed by -320, has its right edge at -56.
  GameObject& group = ui::Panel(parent, name, rect);
  auto& tween = group.AddComponent<PanelTween>();
  tween.startOpen = false;
  tween.closedOffset = closedOffset;
  tween.closedAlpha = 0;
  tween.duration = 0.35;
  tween.ease = PanelTween::Ease::OutBack;
  tween.unscaledTime = false;
  tween.endOfClose = PanelTween::EndOfClose::Deactivate;
  // Made inactive to match the tween's closed start; the tween also deactivates the group again
  // once a close has finished.
  group.SetActive(false);  // the scene start opens it
  return group;
}

// Builds the title group and the menu as two separate panels, so each can be shown without the
// other. Returns the daily button because its click handler can't be attached yet: the calendar it
// opens is built after the screens.
Button* BuildMainMenu(GameObject& canvas, MainMenuController& mc) {
  GameObject& gp = ui::Panel(canvas, "MainMenuGroup", {0, 0, 1280, 720});
  // The screen's edges and corners hold the logo and the button groups on any screen shape;
  // PLAY stays in the middle.
  ui::Anchored(ui::Label(gp, "Logo", {40, 24, 640, 96}, "STUNT PARK", 72, kGold), kAnchorTopLeft)
      .align = Text::Align::Left;
  ui::Anchored(ui::Label(gp, "Tagline", {44, 112, 640, 40}, "Drive it. Jump it. Park it.", 26),
               kAnchorTopLeft)
      .align = Text::Align::Left;
  gp.SetActive(false);
  mc.gp = &gp;

  GameObject& menu = ui::Panel(canvas, "MainMenu", {0, 0, 1280, 720});
  menu.SetActive(false);
  // The splash overlay copies this pointer and its tap shows the panel, so the main menu has to be
  // built before the splash.
  mc.mainMenu = &menu;
  // PLAY hangs directly on the menu panel, outside the sliding groups, so it shows as soon as the
  // panel is active.
  ui::MakeButton(menu, "#PlayButton", {490, 440, 300, 100}, "PLAY",
                 Bind(mc, &MainMenuController::PlayButton), kGreen);

  GameObject& rate = ui::Anchored(
      ButtonGroup(menu, "RateButtonGroup", {24, 200, 240, 64}, {-320, 0}), kAnchorLeft);
  ui::MakeButton(rate, "#RateButton", {0, 0, 240, 64}, "Rate us",
                 Bind(mc, &MainMenuController::rateus));
  GameObject& more =
      ui::Anchored(ButtonGroup(menu, "MoreGamesGroup", {24, 280, 240, 64}, {-320, 0}), kAnchorLeft);
  ui::MakeButton(more, "#MoreGamesButton", {0, 0, 240, 64}, "More games",
                 Bind(mc, &MainMenuController::more));
  GameObject& privacy =
      ui::Anchored(ButtonGroup(menu, "PrivacyGroup", {24, 360, 240, 64}, {-320, 0}), kAnchorLeft);
  ui::MakeButton(privacy, "#PrivacyButton", {0, 0, 240, 64}, "Privacy",
                 Bind(mc, &MainMenuController::privacy));
  GameObject& exit = ui::Anchored(ButtonGroup(menu, "ExitGroup", {24, 632, 160, 64}, {-240, 0}),
                                  kAnchorBottomLeft);
  ui::MakeButton(exit, "#ExitButton", {0, 0, 160, 64}, "Exit",
                 Bind(mc, &MainMenuController::exitpanelopen), kGrey)
      .key = KeyRole::Back;
  GameObject& daily =
      ui::Anchored(ButtonGroup(menu, "DailyGroup", {1016, 200, 240, 64}, {320, 0}), kAnchorRight);
  // Created with an empty handler; WireDailyButton appends the real one when the calendar exists.
  Button& dailyButton =
      ui::MakeButton(daily, "#DailyButton", {0, 0, 240, 64}, "Daily reward", {}, kGold);
  // Above the banner's strip at the bottom of the screen.
  GameObject& bottom =
      ui::Anchored(ButtonGroup(menu, "BottomBar", {340, 560, 600, 64}, {0, 190}), kAnchorBottom);
  ui::MakeButton(bottom, "#SettingsButton", {0, 0, 180, 64}, "Settings",
                 Bind(mc, &MainMenuController::openSettings));
  ui::MakeButton(bottom, "#CrossPromo1", {200, 0, 120, 64}, "Game 1",
                 Bind(mc, &MainMenuController::adone), kGrey);
  ui::MakeButton(bottom, "#CrossPromo2", {340, 0, 120, 64}, "Game 2",
                 Bind(mc, &MainMenuController::adtwo), kGrey);
  ui::MakeButton(bottom, "#CrossPromo3", {480, 0, 120, 64}, "Game 3",
                 Bind(mc, &MainMenuController::adthree), kGrey);

  // These point at the groups that carry the tweens, not at the buttons inside them.
  mc.exitbtnanim = &exit;
  mc.moregamesanim = &more;
  mc.privacybtnanim = &privacy;
  mc.ratebtnanim = &rate;
  mc.bottomanim = &bottom;
  mc.dailyanim = &daily;
  return &dailyButton;
}

// The returned button already asks for the rewarded video. BuildRewardPanels appends a second
// click handler that withdraws the last offer and arms the collect control again.
Button& BuildCoinBar(GameObject& canvas, MainMenuController& mc) {
  GameObject& bar =
      ui::Anchored(ui::Panel(canvas, "CoinBar", {930, 16, 330, 60}, kDim), kAnchorTopRight);
  ui::Picture(bar, "CoinIcon", {10, 10, 40, 40}, "coin", kGold);
  Text& coins = ui::Label(bar, "#CoinText", {60, 0, 156, 60}, "0", 30, kGold);
  coins.align = Text::Align::Left;
  // The controller keeps a list of coin labels; the rewarded-coins dialog adds its own later, so
  // both can show the balance.
  mc.coinText.emplace_back(&coins);
  return ui::MakeButton(bar, "#FreeCoinsButton", {222, 8, 100, 44}, "+1000",
                        Bind(mc, &MainMenuController::ShowRewardedAd), kGreen);
}

// One bar of the showroom's stat panel: its label, the empty track and the filling bar.
GameObject& StatBar(GameObject& panel, const char* name, const char* label, float y) {
  // The label is 36 high and the bar 20, so the bar starts 8 lower to sit centred beside it.
  ui::Label(panel, std::string(name) + "Label", {16, y, 146, 36}, label, 20).align =
      Text::Align::Left;
  ui::Picture(panel, std::string(name) + "Track", {168, y + 8, 152, 20}, "bar", kGrey);
  // Shares the track's rectangle and is created after it. It starts empty, and its game object is
  // what the controller is given to fill.
  Image& fill = ui::Picture(panel, name, {168, y + 8, 152, 20}, "bar", kGold);
  fill.fillAmount = 0;
  return fill.gameObject();
}

// Needs mc.carPrices filled beforehand, since one price label is made for each entry. The name,
// price and bar values are left blank here.
void BuildShowroom(GameObject& canvas, MainMenuController& mc) {
  GameObject& room = ui::Panel(canvas, "CarSelect", {0, 0, 1280, 720});
  room.SetActive(false);
  mc.CarSelect = &room;
  ui::Anchored(ui::Label(room, "Title", {440, 24, 400, 60}, "Choose your car", 40), kAnchorTop);
  mc.carName =
      &ui::Anchored(ui::Label(room, "#CarName", {440, 92, 400, 56}, "", 40, kGold), kAnchorTop);
  ui::Anchored(ui::MakeButton(room, "#BackFromShowroom", {24, 24, 160, 64}, "Back",
                              Bind(mc, &MainMenuController::backFromCarSelect), kGrey),
               kAnchorTopLeft)
      .key = KeyRole::Back;
  ui::Anchored(ui::MakeButton(room, "#LeftButton", {40, 390, 100, 100}, "<",
                              Bind(mc, &MainMenuController::left)),
               kAnchorLeft);
  ui::Anchored(ui::MakeButton(room, "#RightButton", {1140, 390, 100, 100}, ">",
                              Bind(mc, &MainMenuController::right)),
               kAnchorRight);

  // The equip control shows its state by its picture: "Buy", "select" or "selected".
  // Above the banner's strip at the bottom of the screen.
  Button& equip =
      ui::Anchored(ui::MakeButton(room, "#EquipButton", {540, 560, 200, 76}, "",
                                  Bind(mc, &MainMenuController::EquipCar), Color::White()),
                   kAnchorBottom);
  equip.gameObject().GetComponent<Image>()->sprite = "select";
  mc.buyButtonCar = &equip;

  Image& tag = ui::Anchored(ui::Picture(room, "PriceTag", {540, 492, 200, 56}, "pricetag", kDim),
                            kAnchorBottom);
  ui::Picture(tag.gameObject(), "CoinIcon", {12, 10, 36, 36}, "coin", kGold);
  mc.prices = &tag;
  // Labels are added in the order of carPrices, so price[i] belongs to car i. All of them share
  // one rectangle and start hidden, because two shown together would overlap.
  for (std::size_t i = 0; i < mc.carPrices.size(); ++i) {
    Text& label =
        ui::Label(tag.gameObject(), "Price" + std::to_string(i), {56, 0, 136, 56}, "", 30, kGold);
    label.gameObject().SetActive(false);
    mc.price.emplace_back(&label.gameObject());
  }
  tag.gameObject().SetActive(false);

  GameObject& stats =
      ui::Anchored(ui::Panel(room, "Stats", {920, 110, 336, 240}, kDim), kAnchorTopRight);
  // Rows are 44 apart, from 16 to 192; the last one ends at 228, inside the panel's height of 240.
  // A sixth row would need a taller panel.
  mc.topspeed = &StatBar(stats, "TopSpeedBar", "Top speed", 16);
  mc.engine = &StatBar(stats, "EngineBar", "Engine", 60);
  mc.acceleration = &StatBar(stats, "AccelerationBar", "Acceleration", 104);
  mc.grip = &StatBar(stats, "GripBar", "Grip", 148);
  mc.brake = &StatBar(stats, "BrakeBar", "Brake", 192);
}

// The level tiles' layout: the fewest rows at the largest tile size that fits between the title
// and the start button (six by three for eighteen levels, seven by three for nineteen).
constexpr float kTileW = 150, kTileH = 130, kGapX = 20, kGapY = 24;
// The result of GridFor: tiles per row, the factor applied to all tile measurements, and the x of
// the first column. A scale of 0 means no candidate has been taken yet.
struct TileGrid {
  int columns = 1;
  float scale = 0;
  float left = 0;
};
// Tries each row count from one up to a single column and keeps the largest scale, never above 1.
// For 18 levels, one row gives 1232/3040 = 0.41, two give 1232/1510 = 0.82, and three give 1 with
// six columns. With no levels the loop is skipped and the scale stays 0.
TileGrid GridFor(int count) {
  // The width leaves 24 at each side of the 1280 layout. The height runs from the first row at y
  // 120 to 620, just above the start button at 632.
  constexpr float kAreaW = 1232, kAreaH = 500;
  TileGrid best;
  for (int rows = 1; rows <= count; ++rows) {
    // Rounds up so that no level is left out: 19 levels in three rows give (19 + 2) / 3 = 7
    // columns, with the last row partly empty.
    const int columns = (count + rows - 1) / rows;
    // Each tile brings one gap with it, and the last gap is taken off: six columns are 6 * 170 -
    // 20 = 1000 wide.
    const float w = static_cast<float>(columns) * (kTileW + kGapX) - kGapX;
    const float h = static_cast<float>(rows) * (kTileH + kGapY) - kGapY;
    const float scale = std::min({1.0f, kAreaW / w, kAreaH / h});
    // A later candidate must be better by more than rounding noise, so equal scales keep the
    // earlier one, which has fewer rows.
    if (scale > best.scale + 1e-4f) best = {columns, scale, 0};
  }
  // Centres the scaled grid: six columns at full size give (1280 - 1000) / 2 = 140.
  best.left =
      (1280 - (static_cast<float>(best.columns) * (kTileW + kGapX) - kGapX) * best.scale) / 2;
  return best;
}

// Makes one tile per title and fills the controller's level, star and best-time lists in step, so
// index i in each belongs to level i + 1. The lists must stay parallel, so a tile can't skip any
// of them.
void BuildLevelSelect(GameObject& canvas, MainMenuController& mc,
                      const std::vector<std::string>& titles) {
  const int levelCount = static_cast<int>(titles.size());
  GameObject& screen = ui::Panel(canvas, "LevelSelect", {0, 0, 1280, 720}, kScreenBack);
  screen.SetActive(false);
  mc.levelSelect = &screen;
  ui::Anchored(ui::Label(screen, "Title", {440, 24, 400, 60}, "Select level", 40), kAnchorTop);
  ui::Anchored(ui::MakeButton(screen, "#BackFromLevels", {24, 24, 160, 64}, "Back",
                              Bind(mc, &MainMenuController::backFromLevelSelect), kGrey),
               kAnchorTopLeft)
      .key = KeyRole::Back;

  const TileGrid grid = GridFor(levelCount);
  const float k = grid.scale;
  // Child rectangles are written for a full-size 150 by 130 tile, relative to that tile, and
  // shrink with it. Font sizes are multiplied by k separately.
  auto scaled = [k](Rect r) { return Rect{r.x * k, r.y * k, r.w * k, r.h * k}; };
  for (int i = 0; i < levelCount; ++i) {
    // Names and LevelSelect count from 1, while the grid, the titles and the lists count from 0.
    const int number = i + 1;
    const auto column = static_cast<float>(i % grid.columns);
    const auto row = static_cast<float>(i / grid.columns);
    // With 18 levels, i = 7 is column 1, row 1, which puts the tile at x 140 + 170 = 310 and y 120
    // + 154 = 274.
    const Rect rect{grid.left + column * (kTileW + kGapX) * k, 120 + row * (kTileH + kGapY) * k,
                    kTileW * k, kTileH * k};
    Ref<MainMenuController> ref(&mc);
    Button& button = ui::MakeButton(
        screen, "#Level" + std::to_string(number), rect, "",
        [ref, number] {
          if (MainMenuController* c = ref.get()) c->LevelSelect(number);
        },
        Color::Bytes(40, 90, 170));
    // Locked levels refuse taps: the scene start only ever makes open ones interactable.
    button.interactable = false;
    GameObject& tile = button.gameObject();
    // Child order matters: 0 the selection highlight, 5 the lock marker.
    Image& highlight = ui::Picture(tile, "Highlight", scaled({-6, -6, kTileW + 12, kTileH + 12}),
                                   "highlight", kGold);
    highlight.gameObject().SetActive(false);
    // The number, the course's title and the best time under it, and the stars keep clear of
    // each other and of the lock, which sits in the tile's corner.
    ui::Label(tile, "Number", scaled({0, 7, kTileW, 34}), std::to_string(number), 28 * k);
    // Slots and stars use the same rectangle, and the stars come second, so an earned gold star
    // lies over its dark slot.
    GameObject& slots = ui::Panel(tile, "StarSlots", scaled({15, 94, 120, 30}));
    GameObject& marks = ui::Panel(tile, "Stars", scaled({15, 94, 120, 30}));
    // Each list holds one star position across all levels: the second star of level 4 is star2[3].
    std::vector<Ref<GameObject>>* lists[] = {&mc.star1, &mc.star2, &mc.star3};
    for (int s = 0; s < 3; ++s) {
      // Steps of 45 put the stars at 0, 45 and 90, so the third ends at 120, the full width of the
      // panel.
      const Rect starRect = scaled({s * 45.0f, 0, 30, 30});
      ui::Picture(slots, "Slot" + std::to_string(s + 1), starRect, "star", {0, 0, 0, 0.4f});
      Image& star = ui::Picture(marks, "Star" + std::to_string(s + 1), starRect, "star", kGold);
      star.gameObject().SetActive(false);  // earned stars are only ever switched on
      lists[s]->emplace_back(&star.gameObject());
    }
    ui::Picture(tile, "Shine", scaled({0, 0, kTileW, 6}), "panel", {1, 1, 1, 0.25f});
    // Must remain the sixth child: highlight, number, slots, stars and shine come before it.
    // Anything inserted earlier would shift its index. It ends at y 38, above the course title at
    // 41.
    ui::Picture(tile, "Lock", scaled({kTileW - 38, 8, 30, 30}), "lock", {0.1f, 0.1f, 0.12f, 0.85f});
    // After the lock marker (child 5); a long title wraps onto a second line.
    ui::Label(tile, "CourseTitle", scaled({6, 41, kTileW - 12, 34}),
              titles[static_cast<std::size_t>(i)], 13 * k);
    // Blank until a time is known. It fills the strip from 75 to 92, between the title and the
    // stars at 94.
    mc.bestTimes.emplace_back(
        &ui::Label(tile, "BestTime", scaled({0, 75, kTileW, 17}), "", 13 * k));
    mc.levels.emplace_back(&tile);
  }

  Button& start = ui::Anchored(ui::MakeButton(screen, "#StartLevel", {1016, 632, 240, 72}, "Start",
                                              Bind(mc, &MainMenuController::Startlevel), kGreen),
                               kAnchorBottomRight);
  start.gameObject().SetActive(false);  // shown once a level is chosen
  mc.selectbtn = &start.gameObject();
}

void BuildSettings(GameObject& canvas, MainMenuController& mc) {
  GameObject& panel = ui::Panel(canvas, "Settings", {290, 110, 700, 500}, kScreenBack);
  panel.SetActive(false);
  mc.Settings = &panel;
  ui::Label(panel, "Title", {0, 16, 700, 56}, "Settings", 40);

  Ref<MainMenuController> ref(&mc);
  // The music handler ignores the new state and calls bGToggle without it, while the effects
  // handler passes its state on. Both toggles are created switched on.
  Toggle& music =
      ui::MakeToggle(panel, "#MusicToggle", {60, 100, 270, 64}, "Music", true, [ref](bool) {
        if (MainMenuController* c = ref.get()) c->bGToggle();
      });
  Toggle& effects =
      ui::MakeToggle(panel, "#SfxToggle", {370, 100, 270, 64}, "Effects", true, [ref](bool isOn) {
        if (MainMenuController* c = ref.get()) c->sfxToggle(isOn);
      });
  mc.bfxToggle = &music;
  mc.SfxToggle = &effects;

  ui::Label(panel, "SteeringTitle", {0, 196, 700, 44}, "Steering", 30);
  // The position in this array is the number given to SelectCarControls and the index in
  // carControlsButton, so reordering the names changes which mode each button picks.
  const char* modes[] = {"Buttons", "Tilt", "Wheel", "Joystick"};
  for (int i = 0; i < 4; ++i) {
    Button& b = ui::MakeButton(
        panel, "#Control" + std::to_string(i), {40 + i * 160.0f, 250, 140, 64}, modes[i],
        [ref, i] {
          if (MainMenuController* c = ref.get()) c->SelectCarControls(i);
        },
        Color::White());
    b.gameObject().GetComponent<Image>()->sprite = "control";
    mc.carControlsButton.emplace_back(&b);
  }

  ui::MakeButton(panel, "#BackFromSettings", {260, 410, 180, 64}, "Back",
                 Bind(mc, &MainMenuController::backFromSettings), kGrey)
      .key = KeyRole::Back;
}

}  // namespace

// Builds every screen under the canvas, hidden except for the coin bar, and stores the pieces in
// the controller. The two buttons it returns get further handlers later, so this must run before
// BuildOverlays, WireDailyButton and BuildSplash. The controller's car prices must already be
// filled in.
MenuScreens BuildScreens(GameObject& canvas, MainMenuController& mc,
                         const std::vector<std::string>& courseTitles) {
  MenuScreens screens;
  screens.dailyButton = BuildMainMenu(canvas, mc);
  BuildShowroom(canvas, mc);
  BuildLevelSelect(canvas, mc, courseTitles);
  BuildSettings(canvas, mc);
  screens.freeCoinsButton = &BuildCoinBar(canvas, mc);
  return screens;
}

// Call once, after both the screens and the calendar exist: each call appends another handler, and
// dailyButton is used without a null check.
void WireDailyButton(const MenuScreens& screens, GameObject& calendar) {
  Ref<GameObject> target(&calendar);
  screens.dailyButton->onClick.push_back([target] {
    GameObject* o = target.get();
    auto* window = o != nullptr ? o->GetComponent<DailyRewardsInterface>() : nullptr;
    // Covers both a calendar object that is gone by the time of the click and one without the
    // window component; the click then only logs an error.
    if (window == nullptr) {
      Log::Error("menu", "the daily button has no calendar window to open");
      return;
    }
    window->OpenWindow();
  });
}

}  // namespace sp::menu_ui
