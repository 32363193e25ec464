#include "menu/daily_rewards.h"

#include <algorithm>
#include <cstdlib>

#include "menu/daily_rewards_interface.h"
#include "menu/round_trip_time.h"
#include "platform/engine/log.h"
#include "state/game_session.h"
#include "state/progress_store.h"

namespace sp {
namespace {

// Engine ticks per microsecond of the device clock.
constexpr Ticks kTicksPerMicro = kTicksPerSecond / 1'000'000;

std::string TwoDigits(int v) {
  // A negative component keeps its sign in front of two digits ("-05").
  std::string digits = std::to_string(v < 0 ? -static_cast<long long>(v) : v);
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  return v < 0 ? "-" + digits : digits;
}

std::string Describe(const Reward& r) {
  return r.reward >= 1 ? std::to_string(r.reward) + " " + r.unit : r.unit;
}

}  // namespace

namespace daily_texts {
std::string FillText(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string out;
  out.reserve(pattern.size() + 16);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // Markers are "{" digit "}"; the patterns hold no more than ten values.
    if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 1] >= '0' &&
        pattern[i + 1] <= '9' && pattern[i + 2] == '}') {
      const auto index = static_cast<std::size_t>(pattern[i + 1] - '0');
      if (index < values.size()) {
        out += *(values.begin() + index);
        i += 2;
        continue;
      }
    }
    out += pattern[i];
  }
  return out;
}
}  // namespace daily_texts

DailyRewards::DailyRewards() : lastRewardTime(SmallestRoundTripTime()) {}

void DailyRewards::Awake() {
  if (!isSingleton) return;
  if (DailyRewards* survivor = GameSession::Of(*this).dailyRewards.get();
      survivor != nullptr && survivor != this) {
    // The scene that holds the calendar was loaded again: the first calendar carries on.
    if (auto* panel = survivor->gameObject().GetComponent<DailyRewardsInterface>())
      panel->SceneReturned();
    engine().Destroy(&gameObject());
    return;
  }
  GameSession::Of(*this).dailyRewards = this;
  if (gameObject().parent() != nullptr) {
    Log::Error("calendar", "the calendar object " + gameObject().Path() +
                               " is not a root object, so it cannot outlive its scene");
    return;
  }
  gameObject().dontDestroyOnLoad = true;
}

void DailyRewards::Start() { InitializeTimer(); }

void DailyRewards::InitializeTimer() {
  now = engine().deviceClock.Now();
  isInitialized = true;
  // This frame's real time is already on the device clock: the clock advances from the next.
  clockReadFrame_ = engine().frameCount();
  subMicroTicks_ = 0;

  const std::int32_t storedHours = ProgressStore(engine()).ReadInt(keys::kDebugTime, 0);
  const std::int64_t hours = std::clamp<std::int64_t>(storedHours, -kMaxDebugHours, kMaxDebugHours);
  if (hours != storedHours)
    Log::Error("calendar", "the stored testing offset \"DebugTime\" of " +
                               std::to_string(storedHours) + " hours is out of range; using " +
                               std::to_string(hours) + " hours");
  debugTime = TimeSpan::FromHours(hours);

  CheckRewards();
  onInitialize.Raise(false, "");
}

void DailyRewards::Update() {
  if (!isInitialized) return;
  if (engine().frameCount() == clockReadFrame_) return;
  // Whole microseconds go on the clock; the rest waits for the next frame, so no time is lost.
  const Ticks ticks = engine().unscaledDeltaTicks() + subMicroTicks_;
  subMicroTicks_ = ticks % kTicksPerMicro;
  now.unixMicros = SaturatingAdd(now.unixMicros, ticks / kTicksPerMicro);
}

void DailyRewards::OnApplicationPause(bool paused) {
  if (paused || !isInitialized) return;
  now = engine().deviceClock.Now();
  clockReadFrame_ = engine().frameCount();
  subMicroTicks_ = 0;
  CheckRewards();
}

LocalTime DailyRewards::NowWithDebugTime() const {
  return {SaturatingAdd(now.unixMicros, debugTime.micros), now.utcOffsetMinutes};
}

void DailyRewards::SetDebugTime(TimeSpan span) {
  const std::int64_t limit = kMaxDebugHours * TimeSpan::kMicrosPerHour;
  debugTime.micros = std::clamp(span.micros, -limit, limit);
}

void DailyRewards::CheckRewards() {
  lastReward = ProgressStore(engine()).ReadInt(keys::kLastReward, 0);
  const std::string text = ProgressStore(engine()).ReadText(keys::kLastRewardTime, "");
  if (text.empty()) {
    availableReward = 1;
    return;
  }
  // A text without an offset is read with the device clock's offset of the moment. A text from
  // before a daylight-saving change is then read with today's offset: an hour off at most, and
  // only for texts this game never writes.
  const std::optional<LocalTime> parsed =
      ParseRoundTrip(text, engine().deviceClock.Now().utcOffsetMinutes);
  if (!parsed) {
    // A damaged or edited entry must not stop the calendar: it counts as no claim yet, and the
    // next claim writes a good one.
    if (!hasReportedBadTime_ || reportedBadTime_ != text) {
      hasReportedBadTime_ = true;
      reportedBadTime_ = text;
      Log::Error("calendar", "the last claim time \"" + text.substr(0, 64) +
                                 "\" is not a readable time; day 1 can be claimed");
    }
    lastRewardTime = SmallestRoundTripTime();
    lastReward = 0;
    availableReward = 1;
    return;
  }
  lastRewardTime = *parsed;

  const TimeSpan elapsed =
      TimeSpan::FromMicros(SaturatingSub(NowWithDebugTime().unixMicros, lastRewardTime.unixMicros));
  Log::Info(daily_texts::FillText(daily_texts::kLastClaim, {std::to_string(elapsed.WholeHours())}));

  // A clock set back counts like one that went forward: the absolute difference.
  const std::int64_t wholeDays = std::llabs(elapsed.WholeHours() / 24);
  if (auto* panel = gameObject().GetComponent<DailyRewardsInterface>())
    panel->days = static_cast<int>(std::min<std::int64_t>(wholeDays, 1'000'000'000));

  if (wholeDays == 0) {
    availableReward = 0;
  } else if (wholeDays == 1) {
    const int count = static_cast<int>(rewards.size());
    // A stored day past the calendar (an edited store) restarts it like the last day does.
    if (lastReward >= count || lastReward < 0) {
      availableReward = 1;
      lastReward = 0;
    } else {
      availableReward = lastReward + 1;
    }
    Log::Info(
        daily_texts::FillText(daily_texts::kCanClaimPrize, {std::to_string(availableReward)}));
  } else {
    availableReward = 1;
    lastReward = 0;
    Log::Info(daily_texts::kPrizeReset);
  }
}

void DailyRewards::ClaimPrize() {
  if (availableReward >= 1) {
    const int day = availableReward;
    onClaimPrize.Raise(day);
    Log::Info(daily_texts::FillText(daily_texts::kClaimed, {Describe(GetReward(day))}));
    // Written in the same step as the coins the event granted: the store commits them together.
    ProgressStore(engine()).WriteInt(keys::kLastReward, day);
    ProgressStore(engine()).WriteText(keys::kLastRewardTime, FormatRoundTrip(NowWithDebugTime()));
    ProgressStore(engine()).WriteInt(keys::kDebugTime,
                                     static_cast<std::int32_t>(debugTime.WholeHours()));
  } else {
    Log::Error(daily_texts::kClaimedTwice);
  }
  CheckRewards();
}

TimeSpan DailyRewards::GetTimeDifference() const {
  const TimeSpan untilNow =
      TimeSpan::FromMicros(SaturatingSub(lastRewardTime.unixMicros, now.unixMicros));
  return untilNow - debugTime + TimeSpan::FromHours(24);
}

Reward DailyRewards::GetReward(int day) const {
  if (day < 1 || day > static_cast<int>(rewards.size())) {
    Log::Error("calendar", "there is no reward for day " + std::to_string(day) +
                               " (the calendar has " + std::to_string(rewards.size()) + " days)");
    return {};
  }
  return rewards[static_cast<std::size_t>(day - 1)];
}

void DailyRewards::Reset() {
  ProgressStore(engine()).DeleteEntry(keys::kLastReward);
  ProgressStore(engine()).DeleteEntry(keys::kLastRewardTime);
  ProgressStore(engine()).DeleteEntry(keys::kDebugTime);
}

std::string DailyRewards::GetFormattedTime(TimeSpan span) {
  return TwoDigits(span.Hours()) + ":" + TwoDigits(span.Minutes()) + ":" +
         TwoDigits(span.Seconds());
}

void DailyRewards::Inspect(FieldVisitor& v) {
  SP_FIELD(v, rewards);
  v.Field("now", now.unixMicros);
  SP_FIELD(v, isInitialized);
  v.Field("debugTime", debugTime.micros);
  v.Field("lastRewardTime", lastRewardTime.unixMicros);
  SP_FIELD(v, lastReward);
  SP_FIELD(v, availableReward);
  SP_FIELD(v, isSingleton);
}

}  // namespace sp
