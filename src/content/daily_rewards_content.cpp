// The menu's daily-reward calendar: seven days of coins rising over the week.
#include "content/daily_rewards_content.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "content/ui_builder.h"
#include "menu/daily_reward_ui.h"
#include "menu/daily_rewards.h"
#include "menu/daily_rewards_interface.h"
#include "platform/tween/panel_tween.h"
#include "state/game_session.h"

namespace sp {
namespace {

constexpr int kDays = 7;
constexpr int kAmounts[kDays] = {100, 200, 300, 500, 700, 1000, 2000};

// The window over the menu (the whole window lies inside the 1280 x 720 reference screen).
constexpr Rect kWindow{190, 50, 900, 620};
constexpr float kTileW = 112, kTileH = 170, kTileGap = 12;

bool DebugCalendarWanted() {
  const char* v = std::getenv("STUNTPARK_DEBUG_CALENDAR");
  return v != nullptr && std::strcmp(v, "1") == 0;
}

std::vector<Reward> WeekOfRewards() {
  std::vector<Reward> rewards;
  for (int d = 0; d < kDays; ++d)
    rewards.push_back({"Coins", kAmounts[d], "coins" + std::to_string(d + 1)});
  return rewards;
}

// One day's tile: background, day label, picture, amount, and the claimed markers on top.
DailyRewardUI& BuildTile(GameObject& parent, std::string name, Rect rect, int day,
                         const Reward& reward, DailyRewardsInterface* window) {
  GameObject& tileObject = ui::Panel(parent, std::move(name), rect);
  auto& tile = tileObject.AddComponent<DailyRewardUI>();
  tile.day = day;
  tile.reward = reward;
  tile.imageRewardBackground = &ui::Picture(tileObject, "Background", {0, 0, rect.w, rect.h},
                                            "reward_tile", Color::Bytes(255, 255, 255, 144));
  // Dark lettering: the tile is white when its day can be claimed and light grey otherwise.
  ui::Label(tileObject, "DayLabel", {0, 6, rect.w, 30}, "Day " + std::to_string(day), 22,
            Color::Bytes(28, 34, 58));
  ui::Picture(tileObject, "Picture", {16, 40, rect.w - 32, 70}, reward.sprite);
  ui::Label(tileObject, "Amount", {0, 116, rect.w, 30}, std::to_string(reward.reward), 24,
            Color::Bytes(176, 96, 0));
  tile.Select_image = &ui::Picture(tileObject, "Select", {0, 0, rect.w, rect.h}, "tile_select",
                                   Color::Bytes(255, 255, 255, 0));
  if (window != nullptr) {
    Image& red = ui::Picture(tileObject, "RedImg", {0, 0, rect.w, rect.h}, "claimed_shade",
                             Color::Bytes(200, 40, 40, 110));
    Image& check = ui::Picture(tileObject, "Tick", {rect.w - 44, rect.h - 44, 36, 36}, "tick",
                               Color::Bytes(80, 220, 90));
    red.gameObject().SetActive(false);
    check.gameObject().SetActive(false);
    window->redImg.emplace_back(&red.gameObject());
    window->tick.emplace_back(&check.gameObject());
  }
  return tile;
}

}  // namespace

GameObject& BuildDailyRewards(GameObject& menuCanvas) {
  Engine& engine = menuCanvas.engine();
  // An earlier calendar outlives menu loads; it is the one that matters to the menu's bindings.
  DailyRewards* survivor = GameSession::Of(engine).dailyRewards.get();

  GameObject& root = engine.CreateObject("#DailyRewards");
  auto& rootPanel = root.AddComponent<Panel>();
  rootPanel.rect = {0, 0, 1280, 720};
  rootPanel.anchor = kAnchorFill;
  rootPanel.layer = 10;  // over the menu's canvas
  // The timer wakes first: a later copy removes itself before its window wakes.
  auto& timer = root.AddComponent<DailyRewards>();
  timer.rewards = WeekOfRewards();
  auto& window = root.AddComponent<DailyRewardsInterface>();
  window.isDebug = DebugCalendarWanted();

  // The calendar's canvas: a dimmed backdrop that takes the taps meant for the menu below.
  GameObject& canvas = ui::Panel(root, "#DailyCanvas", {0, 0, 1280, 720}, {0, 0, 0, 0.6f});
  window.canvas = &canvas;

  GameObject& panel =
      ui::Panel(canvas, "#DailyPanelReward", kWindow, Color::Bytes(24, 36, 64, 245));
  auto& tween = panel.AddComponent<PanelTween>();
  tween.closedScale = 0.6f;
  tween.closedAlpha = 0;
  tween.duration = 0.3;
  tween.ease = PanelTween::Ease::OutBack;
  tween.endOfClose = PanelTween::EndOfClose::Deactivate;
  window.dailyPanelReward = &panel;
  window.closeDelay = tween.duration + 0.05;

  ui::Label(panel, "Title", {0, 18, kWindow.w, 48}, "Daily Rewards", 40);
  ui::Picture(panel, "CoinIcon", {kWindow.w - 230, 24, 36, 36}, "coin");
  window.Coinstext = &ui::Label(panel, "#DailyCoins", {kWindow.w - 190, 24, 160, 36}, "0", 30,
                                Color::Bytes(255, 214, 64));
  window.Coinstext->align = Text::Align::Left;

  // The seven tiles in one row.
  const float rowW = kDays * kTileW + (kDays - 1) * kTileGap;
  GameObject& scroll = ui::Panel(panel, "ScrollRect", {(kWindow.w - rowW) / 2, 110, rowW, kTileH});
  GameObject& group = ui::Panel(scroll, "DailyRewardsGroup", {0, 0, rowW, kTileH});
  window.scrollRect = &scroll;
  window.dailyRewardsGroup = &group;
  for (int d = 1; d <= kDays; ++d) {
    const Rect rect{(d - 1) * (kTileW + kTileGap), 0, kTileW, kTileH};
    window.dailyRewardsUI.emplace_back(&BuildTile(group, "#DailyTile" + std::to_string(d), rect, d,
                                                  timer.rewards[d - 1], &window));
  }
  // The tile template the window fills for each day in turn; never shown.
  DailyRewardUI& templateTile =
      BuildTile(panel, "DailyRewardTemplate", {0, 0, kTileW, kTileH}, 0, {}, nullptr);
  templateTile.gameObject().SetActive(false);
  window.dailyRewardGo = &templateTile.gameObject();

  window.textTimeDue = &ui::Label(panel, "#DailyTimeDue", {40, 320, kWindow.w - 80, 40}, "", 28);

  window.buttonClaim = &ui::MakeButton(panel, "#DailyClaim", {(kWindow.w - 260) / 2, 400, 260, 72},
                                       "Claim", {}, Color::Bytes(46, 170, 80));
  window.buttonClose =
      &ui::MakeButton(panel, "#DailyClose", {(kWindow.w - 260) / 2, 400, 260, 72}, "Close");
  window.buttonCloseWindow = &ui::MakeButton(
      panel, "#DailyCloseWindow", {kWindow.w - 64, 12, 52, 52}, "X", {}, Color::Bytes(190, 50, 50));
  // Closing is the scene's choice: the window animates out and its canvas goes after it.
  Ref<DailyRewardsInterface> windowRef(&window);
  auto close = [windowRef] {
    if (DailyRewardsInterface* w = windowRef.get()) w->CloseWindow();
  };
  window.buttonClose->onClick.push_back(close);
  window.buttonClose->key = KeyRole::Back;
  window.buttonCloseWindow->key = KeyRole::Back;
  window.buttonCloseWindow->onClick.push_back(close);

  // The claim panel, over the window.
  GameObject& claimPanel =
      ui::Panel(canvas, "#DailyClaimPanel", {390, 180, 500, 360}, Color::Bytes(32, 48, 84, 250));
  claimPanel.GetComponent<Image>()->layer = 1;
  window.panelReward = &claimPanel;
  window.imageReward = &ui::Picture(claimPanel, "#DailyRewardImage", {175, 30, 150, 120}, "coins1");
  window.textReward = &ui::Label(claimPanel, "#DailyRewardText", {20, 170, 460, 60}, "", 34);
  window.buttonCloseReward =
      &ui::MakeButton(claimPanel, "#DailyCloseReward", {150, 260, 200, 70}, "OK");
  window.buttonCloseReward->key = KeyRole::Back;
  claimPanel.SetActive(false);

  if (window.isDebug) {
    GameObject& debug =
        ui::Panel(canvas, "#DailyDebug", {20, 560, 1240, 80}, Color::Bytes(60, 20, 20, 200));
    window.panelDebug = &debug;
    window.buttonAdvanceDay = &ui::MakeButton(debug, "AdvanceDay", {20, 10, 220, 60}, "+1 day");
    window.buttonAdvanceHour = &ui::MakeButton(debug, "AdvanceHour", {260, 10, 220, 60}, "+1 hour");
    window.buttonReset = &ui::MakeButton(debug, "Reset", {500, 10, 220, 60}, "Reset");
    window.buttonReloadScene = &ui::MakeButton(debug, "Reload", {740, 10, 220, 60}, "Reload");
  }

  return survivor != nullptr ? survivor->gameObject() : root;
}

}  // namespace sp
