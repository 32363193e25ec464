/*
 * Holds the fixed table of component fields a script may write and judges whether a text is
 * acceptable for one of them. Looking up a class and field gives a table entry; its kind then
 * selects the parsing rule for the value and the words that describe the expected form. Nothing
 * here changes a component: the answers are an entry, a yes or no, or a phrase.
 */
#include "app/runner/scene_settings.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "app/runner/report_text.h"

namespace sp {

const std::vector<SceneSetting>& SceneSettings() {
  // Built on the first call and kept until the program ends, so pointers into it from
  // FindSceneSetting stay valid.
  static const std::vector<SceneSetting> all = {
      // The level run: with isDebugging the car and level set here are played, not the stored
      // ones.
      {"GameManager", "isDebugging", SceneSetting::Bool},
      {"GameManager", "levelNo", SceneSetting::Int},
      {"GameManager", "activeCar", SceneSetting::Int},
      // The HUD and the result flow.
      {"UIController", "i_TotalLevelsInGame", SceneSetting::Int},
      {"UIController", "_bAdsOnButtonAfterCompleteFail", SceneSetting::Bool},
      {"UIController", "isTimer", SceneSetting::Bool},
      {"UIController", "_StreeningType", SceneSetting::Int},
      {"UIController", "crossPromotionPage1", SceneSetting::Text},
      {"UIController", "crossPromotionPage2", SceneSetting::Text},
      {"HIntTweens", "WaitTime", SceneSetting::Float},
      // The menu: the camera's fly speed and the web links.
      {"MainMenuController", "speed", SceneSetting::Float},
      {"MainMenuController", "storePage", SceneSetting::Text},
      {"MainMenuController", "developerPage", SceneSetting::Text},
      {"MainMenuController", "privacyPolicyPage", SceneSetting::Text},
      {"MainMenuController", "crossPromotionPage1", SceneSetting::Text},
      {"MainMenuController", "crossPromotionPage2", SceneSetting::Text},
      // Launch: the consent dialog's privacy page and the daily reminder's wording.
      {"ConsentScript", "PrivacyPolicy", SceneSetting::Text},
      {"LOcalNotification", "title", SceneSetting::Text},
      {"LOcalNotification", "content", SceneSetting::Text},
  };
  return all;
}

// Both names must match exactly, case included. The class matters because crossPromotionPage1 is
// listed under two of them.
const SceneSetting* FindSceneSetting(std::string_view className, std::string_view field) {
  for (const SceneSetting& s : SceneSettings())
    if (className == s.className && field == s.field) return &s;
  return nullptr;
}

bool FitsSetting(const SceneSetting& setting, std::string_view value) {
  switch (setting.kind) {
    case SceneSetting::Bool:
      return value == "true" || value == "false" || value == "1" || value == "0";
    case SceneSetting::Int: {
      std::int32_t n = 0;
      auto r = std::from_chars(value.data(), value.data() + value.size(), n);
      // The whole text must be used up: "12x" stops at the x and is refused, and "3000000000" is
      // out of range for 32 bits.
      return !value.empty() && r.ec == std::errc() && r.ptr == value.data() + value.size();
    }
    case SceneSetting::Float: {
      auto v = ReadNumber(value);
      // The bound lies just below the largest finite float, so 1e39 is refused instead of
      // overflowing when narrowed.
      return v && std::fabs(*v) <= 3.4e38;
    }
    case SceneSetting::Text:
      return true;
  }
  return false;
}

const char* SettingKindName(SceneSetting::Kind kind) {
  switch (kind) {
    case SceneSetting::Bool:
      return "true or false";
    case SceneSetting::Int:
      return "a 32-bit whole number";
    case SceneSetting::Float:
      return "a number";
    case SceneSetting::Text:
      return "a text";
  }
  return "?";
}

}  // namespace sp
