/*
 * Builds the table through which a script's words reach member functions of the game's components.
 * Each SP_OP line in Build() goes through Bind, which wraps a member function pointer in an
 * Operation whose run closure has the same signature for every entry. Running one checks the
 * component's class, then the number of words, and then Invoke turns the words into typed values
 * with ParseArg and makes the call. Problems come back as a text, and an empty text means the call
 * was made. To expose another function, add an SP_OP line; its parameter types must be among those
 * ParseArg handles.
 */
#include "app/runner/operations.h"

#include <charconv>
#include <cmath>
#include <type_traits>
#include <utility>

#include "app/runner/targets.h"
#include "gameplay/car_recovery.h"
#include "gameplay/game_manager.h"
#include "gameplay/revive_manager.h"
#include "gameplay/stars_panel.h"
#include "gameplay/ui_controller.h"
#include "launch/consent_script.h"
#include "launch/splash.h"
#include "menu/close_splash.h"
#include "menu/daily_rewards.h"
#include "menu/daily_rewards_interface.h"
#include "menu/main_menu_controller.h"
#include "menu/play_ui_anim.h"
#include "menu/time_span.h"
#include "services/ad_placement.h"
#include "services/ads_manager.h"
#include "services/call_ads.h"
#include "state/sound_manager.h"

namespace sp {
namespace {

// Reads one script word as an argument of type A; gives an empty text or what is wrong.
template <class A>
std::string ParseArg(Engine& engine, const std::string& word, A& out) {
  // bool has to come before the integral branch, because std::is_integral_v<bool> is true and the
  // word "on" would then be read as a number. The comma expression assigns out and then returns
  // the empty text that means success.
  if constexpr (std::is_same_v<A, bool>) {
    if (word == "true" || word == "1" || word == "on") return out = true, std::string();
    if (word == "false" || word == "0" || word == "off") return out = false, std::string();
    return "'" + word + "' is not true or false";
  } else if constexpr (std::is_integral_v<A>) {
    // from_chars stops at the first character it cannot use, so the end pointer must be compared
    // too: "12x" parses as 12 but leaves r.ptr at the x and is refused. It skips no spaces and
    // takes no leading plus sign, and a value too large for A sets r.ec.
    auto r = std::from_chars(word.data(), word.data() + word.size(), out);
    if (word.empty() || r.ec != std::errc() || r.ptr != word.data() + word.size())
      return "'" + word + "' is not a whole number";
    return {};
  } else if constexpr (std::is_floating_point_v<A>) {
    // std::stod throws when the word holds no number or one out of range, and the catch turns both
    // into the same message. It also reads "inf" and "nan" without throwing, which is why isfinite
    // is tested, and `used` exposes trailing characters as in "1.5x".
    try {
      std::size_t used = 0;
      double d = std::stod(word, &used);
      if (used != word.size() || !std::isfinite(d)) return "'" + word + "' is not a number";
      out = static_cast<A>(d);
      return {};
    } catch (...) {
      return "'" + word + "' is not a number";
    }
  } else if constexpr (std::is_same_v<A, std::string>) {
    out = word;
    return {};
  } else if constexpr (std::is_same_v<A, AdPlacement>) {
    // A placement by its name ("OnPause") or its number.
    for (int n = 0; n <= 64; ++n)
      if (AdPlacementName(static_cast<AdPlacement>(n)) == word)
        return out = static_cast<AdPlacement>(n), std::string();
    // Reached when no name matched. The cast accepts every int, so the number counts only when
    // AdPlacementName knows it, that is, gives something other than "?".
    int n = 0;
    auto r = std::from_chars(word.data(), word.data() + word.size(), n);
    if (!word.empty() && r.ec == std::errc() && r.ptr == word.data() + word.size() &&
        AdPlacementName(static_cast<AdPlacement>(n)) != "?")
      return out = static_cast<AdPlacement>(n), std::string();
    return "'" + word + "' is not an ad placement";
  } else if constexpr (std::is_same_v<A, TimeSpan>) {
    // The word counts whole hours, so "24" becomes TimeSpan::FromHours(24) and "1.5" is refused
    // because parsing stops at the point.
    std::int64_t hours = 0;
    auto r = std::from_chars(word.data(), word.data() + word.size(), hours);
    if (word.empty() || r.ec != std::errc() || r.ptr != word.data() + word.size())
      return "'" + word + "' is not a whole number of hours";
    out = TimeSpan::FromHours(hours);
    return {};
  } else if constexpr (std::is_same_v<A, Component*>) {
    // "none", a class name (its one live component), or a target naming a component.
    if (word == "none") return out = nullptr, std::string();
    // None of these characters occurs in a bare class name, so their absence picks the lookup by
    // class: "CarRecovery" goes to FindComponentByClass, while "CarRecovery[1]" goes to
    // ResolveTarget.
    if (word.find_first_of("./#[@") == std::string::npos) {
      Component* c = FindComponentByClass(engine, word);
      if (c == nullptr) return "no component " + word + " in the loaded scene";
      out = c;
      return {};
    }
    // A target can resolve without naming a component, for example when it names an object, so
    // both the result and the component pointer are checked.
    ResolvedTarget t = ResolveTarget(engine, word);
    if (!t.ok) return t.error;
    if (t.target.component == nullptr) return word + " does not name a component";
    out = t.target.component;
    return {};
  } else if constexpr (std::is_same_v<A, GameObject*>) {
    // Unlike the component branch, this one has no word for null: a target that resolves to no
    // object is an error, so an operation taking a GameObject* is not called with a null one from
    // here.
    ResolvedTarget t = ResolveTarget(engine, word);
    if (!t.ok) return t.error;
    if (t.target.object == nullptr) return word + " reads none";
    out = t.target.object;
    return {};
  } else {
    // The condition depends on A, so it fails only when this branch is instantiated. Binding a
    // function with an unsupported parameter type therefore stops the build instead of failing
    // while a script runs.
    static_assert(sizeof(A) == 0, "an argument type the runner cannot read");
  }
}

// The name shown for a parameter type. The tests run from top to bottom and bool must stay above
// the integral one, or it would be shown as "int". A type added to ParseArg needs a line here too,
// otherwise it shows as "?".
template <class A>
const char* ArgTypeName() {
  if constexpr (std::is_same_v<A, bool>) return "bool";
  if constexpr (std::is_integral_v<A>) return "int";
  if constexpr (std::is_floating_point_v<A>) return "float";
  if constexpr (std::is_same_v<A, std::string>) return "text";
  if constexpr (std::is_same_v<A, GameObject*>) return "TARGET";
  if constexpr (std::is_same_v<A, AdPlacement>) return "PLACEMENT";
  if constexpr (std::is_same_v<A, TimeSpan>) return "HOURS";
  if constexpr (std::is_same_v<A, Component*>) return "COMPONENT";
  return "?";
}

// Joins the type names with single spaces: parameters (bool, const std::string&) give "bool text",
// and an empty list gives "". The decay strips const and references so that such a parameter
// matches the plain type in ArgTypeName.
template <class... A>
std::string ArgList() {
  std::string s;
  ((s += (s.empty() ? "" : " "), s += ArgTypeName<std::decay_t<A>>()), ...);
  return s;
}

// Parses the words and makes the call; the index sequence pairs args[I] with the I-th parameter.
// args must hold at least as many words as there are parameters, since args[I] is not
// range-checked; the closure made in Bind compares the sizes before it gets here.
template <class T, class R, class... A, std::size_t... I>
std::string Invoke(Engine& engine, T& obj, R (T::*fn)(A...), const std::vector<std::string>& args,
                   std::index_sequence<I...>) {
  // Holds the parsed values by value, so a parameter such as const std::string& has a real object
  // to refer to during the call. The fold below fills it from left to right and skips the
  // remaining words after the first error, so the message names the first bad argument.
  std::tuple<std::decay_t<A>...> values;
  std::string error;
  ((error.empty() ? (void)(error = ParseArg(engine, args[I], std::get<I>(values))) : (void)0), ...);
  // The call comes after every word has parsed, so a bad argument leaves the component untouched.
  if (!error.empty()) return error;
  // A function that returns a Routine is a coroutine, and its result is handed to the component's
  // StartCoroutine to be run. Any other return value is dropped, so a script sees only whether the
  // arguments fitted.
  if constexpr (std::is_same_v<R, Routine>) {
    obj.StartCoroutine((obj.*fn)(std::get<I>(values)...));
  } else {
    (void)(obj.*fn)(std::get<I>(values)...);
  }
  return {};
}

// Binds a public member of a component class as "Class.name".
template <class T, class R, class... A>
Operation Bind(const char* name, R (T::*fn)(A...)) {
  Operation op;
  op.className = T::kClassName;
  op.name = name;
  op.arguments = ArgList<A...>();
  op.arity = static_cast<int>(sizeof...(A));
  // The closure keeps a copy of the member pointer and nothing else, so it stays valid after Bind
  // returns. The component is supplied at each run, which lets one Operation serve whatever
  // instance is live at that time.
  op.run = [fn](Engine& engine, Component& c, const std::vector<std::string>& args) {
    // run takes a plain Component&, so the real class is checked here; the pointer form of
    // dynamic_cast gives null on a mismatch instead of throwing.
    auto* obj = dynamic_cast<T*>(&c);
    if (obj == nullptr) return std::string("the component is not a ") + T::kClassName;
    if (args.size() != sizeof...(A))
      return std::string("takes ") + std::to_string(sizeof...(A)) + " argument(s)";
    return Invoke(engine, *obj, fn, args, std::index_sequence_for<A...>{});
  };
  return op;
}

// Writes the name once, as text and as a member pointer: SP_OP(GameManager, disable) becomes
// Bind("disable", &GameManager::disable). An overloaded name cannot be deduced this way. For a
// function inherited from a base class the pointer has the base's type, so the key would carry the
// base's kClassName.
#define SP_OP(Class, name) Bind(#name, &Class::name)

// Lists the operations in a vector first, so that each map key can be made from the className and
// name Bind stored, and not typed a second time.
std::map<std::string, Operation, std::less<>> Build() {
  std::vector<Operation> all = {
      // Gameplay scene
      SP_OP(GameManager, LevelComplete),
      SP_OP(GameManager, LevelFail),
      SP_OP(GameManager, disable),
      SP_OP(CarRecovery, ResetCar),
      SP_OP(UIController, ChangeLevelNo),
      SP_OP(UIController, SelectSteerSteerType),
      SP_OP(UIController, SelelctButtonSteerType),
      SP_OP(UIController, SelectCarControls),
      SP_OP(UIController, GearChange),
      SP_OP(UIController, NewScalingOnButtonsDown),
      SP_OP(UIController, NewScalingOnButtonsUp),
      SP_OP(UIController, Restart),
      SP_OP(UIController, Next),
      SP_OP(UIController, MainMenu),
      SP_OP(UIController, Revive),
      SP_OP(UIController, PauseButton),
      SP_OP(UIController, Resume),
      SP_OP(UIController, OpenSettingPanel),
      SP_OP(UIController, CloseSettingPanel),
      SP_OP(UIController, bGToggle),
      SP_OP(UIController, sfxToggle),
      SP_OP(UIController, OpenCrossPromotion1),
      SP_OP(UIController, OpenCrossPromotion2),
      // Splash scene
      SP_OP(ConsentScript, ShowConsentDialog),
      SP_OP(ConsentScript, openPrivacyPolicy),
      SP_OP(ConsentScript, Yes),
      SP_OP(ConsentScript, No),
      SP_OP(ConsentScript, Decline),
      SP_OP(splash, RetryConnection),
      SP_OP(splash, start),
      SP_OP(splash, WaitforConnecting),
      // Gameplay extras
      SP_OP(reviveManager, Revive),
      SP_OP(StarsPanel, starClicked),
      // Menu scene
      SP_OP(MainMenuController, PlayButton),
      SP_OP(MainMenuController, backFromCarSelect),
      SP_OP(MainMenuController, SelectCarControls),
      SP_OP(MainMenuController, CheckControls),
      SP_OP(MainMenuController, checkLevels),
      SP_OP(MainMenuController, LevelSelect),
      SP_OP(MainMenuController, Startlevel),
      SP_OP(MainMenuController, backFromLevelSelect),
      SP_OP(MainMenuController, checkCar),
      SP_OP(MainMenuController, left),
      SP_OP(MainMenuController, right),
      SP_OP(MainMenuController, checkCarButtonMode),
      SP_OP(MainMenuController, EquipCar),
      SP_OP(MainMenuController, ConfirmPurchase),
      SP_OP(MainMenuController, CancelPurchase),
      SP_OP(MainMenuController, startMeterLerp),
      SP_OP(MainMenuController, ShowRewardedAd),
      SP_OP(MainMenuController, RwardedComplete),
      SP_OP(MainMenuController, adopen),
      SP_OP(MainMenuController, adclose),
      SP_OP(MainMenuController, UpdateCoins),
      SP_OP(MainMenuController, openSettings),
      SP_OP(MainMenuController, backFromSettings),
      SP_OP(MainMenuController, bGToggle),
      SP_OP(MainMenuController, sfxToggle),
      SP_OP(MainMenuController, exitpanelopen),
      SP_OP(MainMenuController, exitpanelclose),
      SP_OP(MainMenuController, exit),
      SP_OP(MainMenuController, rateus),
      SP_OP(MainMenuController, more),
      SP_OP(MainMenuController, privacy),
      SP_OP(MainMenuController, adone),
      SP_OP(MainMenuController, adtwo),
      SP_OP(MainMenuController, adthree),
      SP_OP(closeSplash, closeSplashScreen),
      SP_OP(PlayUIAnim, PlayAnim),
      SP_OP(DailyRewards, InitializeTimer),
      SP_OP(DailyRewards, CheckRewards),
      SP_OP(DailyRewards, ClaimPrize),
      SP_OP(DailyRewards, Reset),
      SP_OP(DailyRewards, SetDebugTime),
      SP_OP(DailyRewardsInterface, UpdateUI),
      SP_OP(DailyRewardsInterface, CheckTimeDifference),
      SP_OP(DailyRewardsInterface, SnapToReward),
      SP_OP(DailyRewardsInterface, InitializeDailyRewardsUI),
      SP_OP(DailyRewardsInterface, OnClaimPrize),
      SP_OP(DailyRewardsInterface, OpenWindow),
      SP_OP(DailyRewardsInterface, CloseWindow),
      SP_OP(DailyRewardsInterface, SceneReturned),
      // Services
      SP_OP(AdsManager, InitialiseAds),
      SP_OP(AdsManager, LOAD_INTERSTITIAL),
      SP_OP(AdsManager, LOAD_REWARDED),
      SP_OP(AdsManager, SHOW_INTERTITIAL),
      SP_OP(AdsManager, SHOW_REWARDED),
      SP_OP(AdsManager, CallRewardedAd),
      SP_OP(AdsManager, internalRewardedComplete),
      SP_OP(AdsManager, SHOW_BANNER),
      SP_OP(AdsManager, HIDE_BANNER),
      SP_OP(AdsManager, HIDE_ALL_ADS),
      SP_OP(AdsManager, CallInterstitialAd),
      SP_OP(AdsManager, CallBannerAd),
      SP_OP(AdsManager, AnalyticsCall),
      SP_OP(CallAds, CallIntAd),
      SP_OP(CallAds, CallRewardedAd),
      SP_OP(CallAds, CallBannerAd),
      SP_OP(CallAds, CallBigBannerAd),
      SP_OP(SoundManager, CheckSoundsbfx),
      SP_OP(SoundManager, checkSoundsSfx),
      SP_OP(SoundManager, PlayClickSound),
      SP_OP(SoundManager, carImpactSound),
      SP_OP(SoundManager, PlayCheckpointChime),
  };
  std::map<std::string, Operation, std::less<>> map;
  // std::move is only a cast, so the key text is complete before emplace moves op into the map.
  // emplace keeps the first entry for a key, so a repeated line in the list above would have no
  // effect.
  for (auto& op : all) map.emplace(op.className + "." + op.name, std::move(op));
  return map;
}

}  // namespace

// The table is built at the first call and then shared, so the reference and pointers to its
// entries stay good until the program exits. std::less<> allows a lookup by std::string_view
// without building a std::string.
const std::map<std::string, Operation, std::less<>>& Operations() {
  static const auto map = Build();
  return map;
}

}  // namespace sp
