#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sp {

// The values a scene author sets on the game's components that a script may change with
// `set field`: switches, counts, delays and web links. Everything else a component holds is
// wiring or state of the run, which a test reads but never writes.
struct SceneSetting {
  const char* className;
  const char* field;
  enum Kind { Bool, Int, Float, Text } kind;
};

const std::vector<SceneSetting>& SceneSettings();
// The setting `Class.field`, or nullptr.
const SceneSetting* FindSceneSetting(std::string_view className, std::string_view field);
// Whether `value` is a value of the setting's kind ("true"/"false"/"1"/"0", a whole number, a
// number, any text).
bool FitsSetting(const SceneSetting& setting, std::string_view value);
const char* SettingKindName(SceneSetting::Kind kind);

}  // namespace sp
