// The expects about what the game sent or asked of the platform, in the order it happened:
// analytics events, log lines, ads, notifications, toasts and web links. Each kind keeps its own
// place: `expect` passes at the first match past the previous match of its kind and looks past it
// next time; `expect no` looks over the same stretch and passes when nothing there matches,
// leaving the place where it was.
#include <cmath>
#include <functional>
#include <optional>

#include "app/runner/iso_time.h"
#include "app/runner/report_text.h"
#include "app/runner/script_runner.h"
#include "platform/ads/ad_network.h"
#include "platform/ads/toast.h"
#include "platform/notify/notification_service.h"
#include "services/ad_placement.h"

namespace sp {
namespace {

// A negative number means that no placement is recorded and must not reach the cast to
// AdPlacement.
std::string PlacementText(int placement) {
  return placement < 0 ? std::string("-")
                       : std::string(AdPlacementName(static_cast<AdPlacement>(placement)));
}

// A script may give a placement by name or by number; an entry without one answers to "-" as well
// as to its negative number.
bool PlacementIs(int placement, const std::string& word) {
  return PlacementText(placement) == word || std::to_string(placement) == word;
}

// A parameter recorded without a value is shown with an empty one.
std::string DescribeEvent(const ScriptRunner::SeenEvent& ev) {
  std::string s = (ev.custom ? "custom event " : "event ") + Quoted(ev.name);
  if (ev.param) s += " " + Quoted(*ev.param) + " " + Quoted(ev.value.value_or(""));
  return s;
}

// What `expect [no] notification` asks of a notification; an unset part matches anything.
struct NotificationFilter {
  std::optional<std::string> channel, title, text;
  std::optional<LocalTime> at;
  double atToleranceSeconds = 60;
  std::optional<double> repeatHours;  // 0 for "none"

  [[nodiscard]] bool Matches(const std::string& channelId, const LocalNotification& n) const {
    if (channel && *channel != channelId) return false;
    if (title && *title != n.title) return false;
    if (text && *text != n.text) return false;
    // Both times are compared as instants in microseconds, so their UTC offsets play no part. The
    // default of 60 seconds allows a difference of 60,000,000.
    if (at && std::fabs(static_cast<double>(n.fireTime.unixMicros - at->unixMicros)) >
                  atToleranceSeconds * 1e6)
      return false;
    // The interval is counted in seconds and the filter in hours: 24 becomes 86400. Half a second
    // of slack lets a rounded figure pass, as 0.3333 hours is 1199.88 seconds and matches 1200.
    // The 0 that stands for "none" matches an interval of 0.
    if (repeatHours &&
        std::fabs(static_cast<double>(n.repeatInterval.count()) - *repeatHours * 3600) > 0.5)
      return false;
    return true;
  }
};

}  // namespace

// The shared search behind the expects in this file. The caller supplies the length of its list,
// its own cursor, and functions that test and describe the entry at an index. The cursor is an
// index, so it stays meaningful only while a list grows at its end. A positive expect that finds
// nothing leaves the cursor alone too, so a later line still sees the same entries.
void ScriptRunner::CheckSeen(const ScriptLine& line, bool negative, std::size_t count,
                             std::size_t& cursor, const std::function<bool(std::size_t)>& matches,
                             const std::function<std::string(std::size_t)>& describe,
                             const std::string& wanted, const std::string& noun) {
  // The word naming the subject stands one place further on after `no`.
  const std::string since = " since the previous expect " + line.words[negative ? 2 : 1];
  for (std::size_t i = cursor; i < count; ++i) {
    if (!matches(i)) continue;
    if (negative) return Check(line, false, "no " + wanted + since, describe(i));
    // Entries skipped on the way are passed over as well. With A, B, A in the list, expecting B
    // moves the cursor to 2, so the next A found is the last one.
    cursor = i + 1;
    return Check(line, true, "", "");
  }
  if (negative) return Check(line, true, "", "");
  std::string found = "no " + noun + " since then";
  // Also keeps the subtractions below from wrapping, as both numbers are unsigned.
  if (count > cursor) {
    // Lists at most the last five entries: with the cursor at 3 and 15 entries it starts at 10,
    // with 5 entries it starts at 3.
    std::size_t from = count - cursor > 5 ? count - 5 : cursor;
    found = std::to_string(count - cursor) + " " + noun + "(s) since then, the last:";
    for (std::size_t i = from; i < count; ++i) found += "\n    " + describe(i);
  }
  Check(line, false, wanted + since, found);
}

void ScriptRunner::ExpectEvent(const ScriptLine& line, std::size_t at, bool negative, bool custom) {
  // Cannot wrap: CmdExpect has made sure that the subject word exists, so `at` is at most the
  // number of words.
  std::size_t n = line.words.size() - at;
  // A custom event takes a name alone. Other events take a name, or a name with both a parameter
  // and its value; a parameter without a value is refused.
  if (custom ? n != 1 : n != 1 && n != 3) {
    const char* usage =
        custom ? "expect [no] custom-event NAME" : "expect [no] event NAME [PARAM VALUE]";
    return Error(line, std::string("usage: ") + usage);
  }
  const std::string& name = line.words[at];
  std::optional<std::string> param, value;
  if (n == 3) param = line.words[at + 1], value = line.words[at + 2];
  std::string wanted = (custom ? "custom event " : "event ") + Quoted(name);
  if (param) wanted += " " + Quoted(*param) + " " + Quoted(*value);
  // Plain and custom events lie in one list and share one cursor. Matching a plain event therefore
  // also passes over custom events sent before it, and a script has to expect the two in the order
  // they were sent.
  CheckSeen(
      line, negative, events_.size(), eventCursor_,
      [&](std::size_t i) {
        const SeenEvent& ev = events_[i];
        // With just a name given, the event's parameter is ignored, so an event that carries one
        // still matches.
        return ev.custom == custom && ev.name == name &&
               (!param || (ev.param.value_or("") == *param && ev.value.value_or("") == *value));
      },
      [&](std::size_t i) {
        return DescribeEvent(events_[i]) + " at " + FormatNumber(events_[i].time) + " s";
      },
      wanted, "event");
}

void ScriptRunner::ExpectLog(const ScriptLine& line, std::size_t at, bool negative) {
  if (line.words.size() - at != 1) return Error(line, "usage: expect [no] log \"TEXT\"");
  const std::string& want = line.words[at];
  // A match is any line that contains the text, with case respected. One log line satisfies one
  // expect, even if it contains the texts of two.
  CheckSeen(
      line, negative, log_.size(), logCursor_,
      [&](std::size_t i) { return log_[i].text.find(want) != std::string::npos; },
      [&](std::size_t i) { return log_[i].text; }, "log line containing " + Quoted(want),
      "log line");
}

// Shown, hidden and load checks all walk the same ad history with one cursor. After `expect ad
// rewarded` has matched, `expect ad load rewarded` sees only loads made after that show, so a
// script should expect the load first.
void ScriptRunner::ExpectAd(const ScriptLine& line, std::size_t at, bool negative) {
  const char* usage =
      "usage: expect [no] ad banner|interstitial|rewarded [PLACEMENT], expect [no] ad "
      "banner-hidden [PLACEMENT], expect [no] ad load banner|interstitial|rewarded [PLACEMENT]";
  std::size_t n = line.words.size() - at;
  if (n < 1) return Error(line, usage);
  auto kindOf = [](const std::string& w) -> std::optional<AdKind> {
    if (w == "banner") return AdKind::Banner;
    if (w == "interstitial") return AdKind::Interstitial;
    if (w == "rewarded") return AdKind::RewardedVideo;
    return std::nullopt;
  };
  enum class What { Shown, Hidden, Load } what = What::Shown;
  std::size_t k = at;
  if (line.words[k] == "banner-hidden") {
    what = What::Hidden;
  } else if (line.words[k] == "load") {
    what = What::Load;
    // Steps from `load` to the ad kind, so that from here on `k` is the word just before the
    // optional placement in all three forms.
    if (++k >= line.words.size()) return Error(line, usage);
  }
  // `banner-hidden` names its kind itself, so no kind word is read for it.
  std::optional<AdKind> kind = what == What::Hidden ? AdKind::Banner : kindOf(line.words[k]);
  if (!kind) return Error(line, "an ad is banner, interstitial or rewarded");
  std::size_t rest = line.words.size() - k - 1;
  if (rest > 1) return Error(line, usage);
  std::optional<std::string> placement;
  if (rest == 1) placement = line.words[k + 1];
  const auto& history = AdNetwork::Of(host_.engine()).history();
  // Decides by action alone whether an entry is of the sort asked about; kind and placement are
  // compared afterwards.
  auto counts = [&](const AdHistoryEntry& h) {
    switch (what) {
      case What::Shown:
        // For a banner, a Show entry is not enough: the BannerShown entry is what counts.
        // Interstitial and rewarded ads count from their Show entry.
        return (h.action == AdAction::Show && h.kind != AdKind::Banner) ||
               h.action == AdAction::BannerShown;
      case What::Hidden:
        // A banner replaced by the next one was not hidden from the player.
        return (h.action == AdAction::BannerHidden && h.note != "replaced") ||
               h.action == AdAction::HideAll;
      case What::Load:
        return h.action == AdAction::Load;
    }
    return false;
  };
  std::string wanted = what == What::Hidden ? std::string("banner hidden")
                       : what == What::Load ? "load of " + line.words[k]
                                            : line.words[k] + " shown";
  if (placement) wanted += " for " + *placement;
  AdNetwork& ads = AdNetwork::Of(host_.engine());
  CheckSeen(
      line, negative, history.size(), adCursor_,
      [&](std::size_t i) {
        const AdHistoryEntry& h = history[i];
        if (!counts(h)) return false;
        // Hiding everything is not tied to one placement, so it satisfies `banner-hidden` only
        // when the script names none. It is tested before the kind so that the entry's kind does
        // not matter.
        if (h.action == AdAction::HideAll) return !placement;
        return h.kind == *kind && (!placement || PlacementIs(h.placement, *placement));
      },
      [&](std::size_t i) { return ads.Describe(history[i]); }, wanted, "ad action");
}

// Reads pairs of a key and a value in any order into a filter, then searches either the scheduled
// or the delivered notifications. A key given twice keeps its last value, and with no pairs any
// notification matches.
void ScriptRunner::ExpectNotification(const ScriptLine& line, std::size_t at, bool negative) {
  const char* usage =
      "usage: expect [no] notification [delivered] [channel ID] [title \"TEXT\"] [text \"TEXT\"] "
      "[at ISO [±SECONDS]] [repeat HOURS|none]";
  NotificationFilter f;
  bool delivered = false;
  std::string wanted;
  const int offset = host_.engine().deviceClock.Now().utcOffsetMinutes;
  for (std::size_t i = at; i < line.words.size(); ++i) {
    const std::string& key = line.words[i];
    // `delivered` stands alone and is accepted only as the first word; further on it is treated as
    // an unknown key and ends in the usage error.
    if (key == "delivered" && i == at) {
      delivered = true;
      continue;
    }
    if (i + 1 >= line.words.size()) return Error(line, usage);
    // Moves onto the value, so the loop's own step then lands on the next key.
    const std::string& v = line.words[++i];
    wanted += " " + key + " " + QuoteWord(v);
    if (key == "channel") {
      f.channel = v;
    } else if (key == "title") {
      f.title = v;
    } else if (key == "text") {
      f.text = v;
    } else if (key == "at") {
      f.at = ParseIsoTime(v, offset);
      if (!f.at)
        return Error(line, "'" + v + "' is not a date and time like 2026-12-23T10:00:00+01:00");
      // The tolerance is optional, so the next word is looked at before it is consumed; otherwise
      // it would be read as the next key. It is in seconds.
      if (i + 1 < line.words.size() && IsToleranceWord(line.words[i + 1])) {
        auto tol = ReadTolerance(line.words[++i]);
        if (!tol) return Error(line, "'" + line.words[i] + "' is not a tolerance like ±60");
        f.atToleranceSeconds = *tol;
        wanted += " " + line.words[i];
      }
    } else if (key == "repeat") {
      if (v == "none") {
        f.repeatHours = 0;
      } else {
        auto h = ReadNumber(v);
        // Zero is refused as a number because the filter uses it for "none".
        if (!h || *h <= 0) return Error(line, "'" + v + "' is not a number of hours (or none)");
        f.repeatHours = *h;
      }
    } else {
      return Error(line, usage);
    }
  }
  NotificationService& service = NotificationService::Of(host_.engine());
  // The prefix is added last because the loop has been collecting the conditions in `wanted`, each
  // with a leading space.
  wanted = (delivered ? "notification delivered" : "notification scheduled") + wanted;
  if (delivered) {
    const auto& all = service.delivered();
    // Deliveries have a cursor of their own, so checking them does not move the place among the
    // scheduled ones.
    return CheckSeen(
        line, negative, all.size(), deliveredCursor_,
        [&](std::size_t i) { return f.Matches(all[i].channelId, all[i].notification); },
        [&](std::size_t i) {
          return "#" + std::to_string(all[i].id) + " " +
                 DescribeNotification(all[i].channelId, all[i].notification) + ", delivered " +
                 FormatLocalTime(all[i].deliveredAt);
        },
        wanted, "delivery");
  }
  const auto& all = service.scheduled();
  CheckSeen(
      line, negative, all.size(), scheduledCursor_,
      [&](std::size_t i) { return f.Matches(all[i].channelId, all[i].notification); },
      [&](std::size_t i) {
        return "#" + std::to_string(all[i].id) + " " +
               DescribeNotification(all[i].channelId, all[i].notification);
      },
      wanted, "notification");
}

void ScriptRunner::ExpectToast(const ScriptLine& line, std::size_t at, bool negative) {
  std::size_t n = line.words.size() - at;
  // The text may be left out only after `no`, where it means that no toast at all has appeared
  // since the last match. A positive expect has to say which toast it wants.
  if (negative ? n > 1 : n != 1) return Error(line, "usage: expect [no] toast \"TEXT\"");
  std::optional<std::string> want;
  if (n == 1) want = line.words[at];
  const auto& shown = Toast::Of(host_.engine()).shown();
  CheckSeen(
      line, negative, shown.size(), toastCursor_,
      [&](std::size_t i) { return !want || shown[i].text == *want; },
      [&](std::size_t i) {
        return Quoted(shown[i].text) + " at " + FormatNumber(shown[i].time) + " s";
      },
      want ? "toast " + Quoted(*want) : std::string("toast"), "toast");
}

void ScriptRunner::ExpectLink(const ScriptLine& line, std::size_t at, bool negative) {
  std::size_t n = line.words.size() - at;
  // As with toasts, only the `no` form may omit the address. A given address must equal the opened
  // one in full; a part of it does not match.
  if (negative ? n > 1 : n != 1) return Error(line, "usage: expect [no] link URL");
  std::optional<std::string> want;
  if (n == 1) want = line.words[at];
  const auto& links = host_.engine().openedLinks;
  CheckSeen(
      line, negative, links.size(), linkCursor_,
      [&](std::size_t i) { return !want || links[i] == *want; },
      [&](std::size_t i) { return links[i]; },
      want ? "link " + *want + " opened" : std::string("link opened"), "link");
}

void ScriptRunner::ExpectConsentPassed(const ScriptLine& line, std::size_t at) {
  if (line.words.size() - at != 1 || (line.words[at] != "true" && line.words[at] != "false"))
    return Error(line, "usage: expect consent-passed true|false");
  const AdNetwork& ads = AdNetwork::Of(host_.engine());
  bool want = line.words[at] == "true";
  // Before the ad network is asked to start there is no consent to judge, so both `true` and
  // `false` fail and the report says why.
  std::string found = !ads.initialiseRequested()
                          ? std::string("none (the ad network was not started)")
                      : ads.userConsent() ? "true"
                                          : "false";
  Check(line, ads.initialiseRequested() && ads.userConsent() == want,
        std::string("the ad network started with consent ") + (want ? "true" : "false"),
        found == "true" || found == "false" ? "started with consent " + found : found);
}

}  // namespace sp
