#include <charconv>
#include <cmath>

#include "app/runner/script_runner.h"
#include "platform/ads/ad_network.h"
#include "platform/engine/ui.h"
#include "services/ad_placement.h"

namespace sp {
namespace {

bool AsNumber(const std::string& s, double& out) {
  if (s.empty()) return false;
  try {
    std::size_t used = 0;
    out = std::stod(s, &used);
    return used == s.size();
  } catch (...) {
    return false;
  }
}

// Numbers compare by value (1 and 1.0 are equal; tiny float noise is ignored), booleans by
// meaning (true, false, 1 or 0), anything else as text.
bool SameValue(const std::string& found, const std::string& expected) {
  double a = 0, b = 0;
  if (AsNumber(found, a) && AsNumber(expected, b))
    return std::fabs(a - b) <= 1e-4 * std::max(1.0, std::fabs(b));
  auto boolean = [](const std::string& s, bool& v) {
    if (s == "true") return v = true, true;
    if (s == "false") return v = false, true;
    return false;
  };
  bool x = false, y = false;
  if (boolean(found, x) && boolean(expected, y)) return x == y;
  // A boolean field also reads as 1 or 0.
  if (boolean(found, x) && AsNumber(expected, b) && (b == 0 || b == 1)) return x == (b == 1);
  if (boolean(expected, y) && AsNumber(found, a) && (a == 0 || a == 1)) return y == (a == 1);
  return found == expected;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string PlacementText(int placement) {
  return placement < 0 ? std::string("-")
                       : std::string(AdPlacementName(static_cast<AdPlacement>(placement)));
}

}  // namespace

void ScriptRunner::CmdExpect(const ScriptLine& line) {
  if (line.words.size() < 2) return Error(line, "usage: expect WHAT ... (see --help)");
  const std::string& what = line.words[1];
  if (what == "scene") return ExpectScene(line);
  if (what == "active") return ExpectActive(line, true);
  if (what == "inactive") return ExpectActive(line, false);
  if (what == "text") return ExpectText(line);
  if (what == "store") return ExpectStore(line);
  if (what == "event") return ExpectEvent(line, false);
  if (what == "custom-event") return ExpectEvent(line, true);
  if (what == "log") return ExpectLog(line);
  if (what == "ad") return ExpectAd(line);
  if (what == "timescale") return ExpectTimescale(line);
  if (what == "field") return ExpectField(line);
  Error(line, "unknown expect '" + what +
                  "' (scene, active, inactive, text, store, event, custom-event, log, ad, "
                  "timescale, field)");
}

void ScriptRunner::ExpectScene(const ScriptLine& line) {
  if (!Arity(line, 2, 2, "expect scene NAME|INDEX")) return;
  Engine& e = host_.engine();
  const std::string& want = line.words[2];
  std::string found = std::to_string(e.activeSceneIndex()) + " (" + e.activeSceneName() + ")";
  int index = 0;
  auto r = std::from_chars(want.data(), want.data() + want.size(), index);
  bool isIndex = r.ec == std::errc() && r.ptr == want.data() + want.size();
  bool ok = isIndex ? e.activeSceneIndex() == index : e.activeSceneName() == want;
  Check(line, ok, "scene " + want, "scene " + found);
}

void ScriptRunner::ExpectActive(const ScriptLine& line, bool active) {
  if (!Arity(line, 2, 2, active ? "expect active TARGET" : "expect inactive TARGET")) return;
  auto t = Resolve(line, line.words[2]);
  if (!t) return;
  bool isActive = t->object != nullptr && t->object->activeInHierarchy();
  std::string found;
  if (t->object == nullptr)
    found = "none (the reference is empty)";
  else if (isActive)
    found = "active";
  else
    found = t->object->activeSelf() ? "inactive (a parent is inactive)" : "inactive";
  Check(line, isActive == active, active ? "active" : "inactive", found);
}

void ScriptRunner::ExpectText(const ScriptLine& line) {
  if (!Arity(line, 3, 3, "expect text TARGET \"TEXT\"")) return;
  auto t = Resolve(line, line.words[2]);
  if (!t) return;
  Text* text = TargetComponent<Text>(*t);
  if (text == nullptr && t->object != nullptr) text = t->object->GetComponentInChildren<Text>(true);
  if (text == nullptr) {
    if (t->isField && !t->field.object && !t->field.size) {
      // A text field of a component.
      std::string v = t->field.get();
      return Check(line, v == line.words[3], Quoted(line.words[3]), Quoted(v));
    }
    return Error(line, line.words[2] + (t->object ? " has no text widget" : " reads none"));
  }
  Check(line, text->text == line.words[3], Quoted(line.words[3]), Quoted(text->text));
}

void ScriptRunner::ExpectStore(const ScriptLine& line) {
  if (!Arity(line, 3, 3, "expect store KEY VALUE | expect store KEY none")) return;
  const std::string& key = line.words[2];
  const std::string& want = line.words[3];
  const PrefsMap& entries = host_.engine().prefs().entries();
  auto it = entries.find(key);
  std::string found = "none";
  bool ok = false;
  if (it != entries.end()) {
    if (const auto* n = std::get_if<std::int32_t>(&it->second)) {
      found = std::to_string(*n);
      std::int32_t w = 0;
      auto r = std::from_chars(want.data(), want.data() + want.size(), w);
      ok = r.ec == std::errc() && r.ptr == want.data() + want.size() && w == *n;
    } else {
      const std::string& s = std::get<std::string>(it->second);
      found = Quoted(s);
      ok = s == want;
    }
  } else {
    ok = want == "none";
  }
  Check(line, ok, key + " = " + (want == "none" ? want : want), key + " = " + found);
}

void ScriptRunner::ExpectEvent(const ScriptLine& line, bool custom) {
  if (custom ? !Arity(line, 2, 2, "expect custom-event NAME")
             : !Arity(line, 4, 4, "expect event NAME PARAM VALUE"))
    return;
  const std::string& name = line.words[2];
  for (std::size_t i = eventCursor_; i < events_.size(); ++i) {
    const SeenEvent& ev = events_[i];
    if (ev.custom != custom || ev.name != name) continue;
    if (!custom &&
        (ev.param.value_or("") != line.words[3] || ev.value.value_or("") != line.words[4]))
      continue;
    eventCursor_ = i + 1;
    return Check(line, true, "", "");
  }
  std::string seen;
  for (std::size_t i = eventCursor_; i < events_.size(); ++i) {
    const SeenEvent& ev = events_[i];
    seen += (seen.empty() ? "" : ", ") + Quoted(ev.name);
    if (ev.param) seen += " " + Quoted(*ev.param) + " " + Quoted(ev.value.value_or(""));
  }
  std::string expected =
      custom ? "custom event " + Quoted(name)
             : "event " + Quoted(name) + " " + Quoted(line.words[3]) + " " + Quoted(line.words[4]);
  Check(line, false, expected + " since the previous expect event",
        seen.empty() ? "no event since then" : seen);
}

void ScriptRunner::ExpectLog(const ScriptLine& line) {
  if (!Arity(line, 2, 2, "expect log \"TEXT\"")) return;
  const std::string& want = line.words[2];
  for (std::size_t i = logCursor_; i < log_.size(); ++i) {
    if (log_[i].text.find(want) == std::string::npos) continue;
    logCursor_ = i + 1;
    return Check(line, true, "", "");
  }
  std::string seen;
  std::size_t from = log_.size() > logCursor_ + 5 ? log_.size() - 5 : logCursor_;
  for (std::size_t i = from; i < log_.size(); ++i) seen += "\n    " + log_[i].text;
  Check(line, false, "a log line containing " + Quoted(want) + " since the previous expect log",
        log_.size() == logCursor_
            ? "no log line since then"
            : std::to_string(log_.size() - logCursor_) + " line(s), the last:" + seen);
}

void ScriptRunner::ExpectAd(const ScriptLine& line) {
  if (!Arity(line, 3, 3, "expect ad banner|interstitial|rewarded PLACEMENT")) return;
  const std::string& kindWord = line.words[2];
  AdKind kind;
  if (kindWord == "banner")
    kind = AdKind::Banner;
  else if (kindWord == "interstitial")
    kind = AdKind::Interstitial;
  else if (kindWord == "rewarded")
    kind = AdKind::RewardedVideo;
  else
    return Error(line, "an ad is banner, interstitial or rewarded");
  const std::string& placement = line.words[3];
  const auto& history = AdNetwork::Of(host_.engine()).history();
  auto shown = [](const AdHistoryEntry& h) {
    return (h.action == AdAction::Show && h.kind != AdKind::Banner) ||
           h.action == AdAction::BannerShown;
  };
  std::string seen;
  for (std::size_t i = adCursor_; i < history.size(); ++i) {
    const AdHistoryEntry& h = history[i];
    if (!shown(h)) continue;
    std::string name = PlacementText(h.placement);
    if (h.kind == kind && (name == placement || std::to_string(h.placement) == placement)) {
      adCursor_ = i + 1;
      return Check(line, true, "", "");
    }
    seen += (seen.empty() ? "" : ", ") + std::string(AdKindName(h.kind)) + " " + name;
  }
  Check(line, false, kindWord + " " + placement + " shown since the previous expect ad",
        seen.empty() ? "no ad shown since then" : "shown: " + seen);
}

void ScriptRunner::ExpectTimescale(const ScriptLine& line) {
  if (!Arity(line, 2, 2, "expect timescale X")) return;
  double want = 0;
  if (!AsNumber(line.words[2], want)) return Error(line, "'" + line.words[2] + "' is not a number");
  double found = host_.engine().timeScale;
  Check(line, std::fabs(found - want) <= 1e-9, FormatNumber(want), FormatNumber(found));
}

void ScriptRunner::ExpectField(const ScriptLine& line) {
  if (!Arity(line, 3, 3, "expect field Class.field VALUE")) return;
  auto t = Resolve(line, line.words[2]);
  if (!t) return;
  if (!t->isField) return Error(line, line.words[2] + " is not a field (Class.field)");
  std::string found = t->field.get();
  Check(line, SameValue(found, line.words[3]), line.words[3], found);
}

}  // namespace sp
