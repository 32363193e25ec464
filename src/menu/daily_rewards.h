#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "menu/reward.h"
#include "menu/subscriber_list.h"
#include "menu/time_span.h"
#include "platform/engine/engine.h"
#include "platform/engine/inspector.h"

namespace sp {

// The calendar's log lines and the texts its window shows. "{0}" and "{1}" mark where
// FillText puts its values.
namespace daily_texts {
inline constexpr std::string_view kLastClaim = " Last claim was {0} hours ago.";
inline constexpr std::string_view kCanClaimPrize = " Player can claim prize {0}";
inline constexpr std::string_view kPrizeReset = " Prize reset ";
inline constexpr std::string_view kClaimed = " Reward [{0}] Claimed!";
inline constexpr std::string_view kClaimedTwice =
    "Error! The player is trying to claim the same reward twice.";
inline constexpr std::string_view kRewardWaiting = "You can claim your reward!";
inline constexpr std::string_view kComeBackIn = "Come back in {0} for your next reward";
inline constexpr std::string_view kGotAmount = "You got {0} {1}!";
inline constexpr std::string_view kGotLabel = "You got {0}!";

// `pattern` with "{0}", "{1}" ... replaced by the values in order; a marker without a value, or
// anything else in braces, stays as it is.
std::string FillText(std::string_view pattern, std::initializer_list<std::string_view> values);
}  // namespace daily_texts

// The daily-reward calendar's timer and claim bookkeeping. One reward becomes claimable 24 hours
// after the previous claim; 48 hours or more without a claim, or a claim of the last day, start
// the calendar again at day 1. Time is the device's local clock, read when the component starts
// and on every resume, and advanced in between by each frame's real (unscaled) duration.
//
// With `isSingleton` the calendar's object (a root object) survives scene loads; a later copy —
// the menu scene builds one each time it loads — destroys its own object when it wakes, so the
// panel on that object goes with it, and tells the surviving calendar that its scene is back.
class DailyRewards final : public Component {
  SP_COMPONENT(DailyRewards)

 public:
  // Stored testing offsets beyond this are an edited or damaged store: clamped, so that adding
  // them to the clock can never overflow.
  static constexpr std::int64_t kMaxDebugHours = 100LL * 8766;  // about a hundred years

  std::vector<Reward> rewards;
  LocalTime now;
  bool isInitialized = false;
  TimeSpan debugTime;
  LocalTime lastRewardTime;
  int lastReward = 0;
  int availableReward = 0;
  bool isSingleton = true;
  // Raised by a successful claim with the day claimed, before the bookkeeping is written.
  SubscriberList<int> onClaimPrize;
  // Raised once when the timer has started: (error, message).
  SubscriberList<bool, const std::string&> onInitialize;

  DailyRewards();

  // Reads the clock and the testing offset, checks the rewards and raises onInitialize.
  void InitializeTimer();
  // Recomputes lastReward and availableReward from the store and the clock.
  void CheckRewards();
  // Claims availableReward: raises onClaimPrize, then stores the claim.
  void ClaimPrize();
  // Time left until the next reward is due; zero or negative once it is due.
  [[nodiscard]] TimeSpan GetTimeDifference() const;
  // The reward of day `day` (1-based); an empty reward, with an error line, for a day outside it.
  [[nodiscard]] Reward GetReward(int day) const;
  // Forgets the claims: deletes "LastReward", "LastRewardTime" and "DebugTime".
  void Reset();
  // "hh:mm:ss" of the span's hours (0..23, the remainder of whole days), minutes and seconds.
  [[nodiscard]] static std::string GetFormattedTime(TimeSpan span);

  // The clock with the testing offset: the moment every comparison and claim uses.
  [[nodiscard]] LocalTime NowWithDebugTime() const;
  // Sets the testing offset, clamped to +-kMaxDebugHours.
  void SetDebugTime(TimeSpan span);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void Inspect(FieldVisitor& v) override;

 private:
  std::uint64_t clockReadFrame_ = 0;
  std::int64_t subMicroTicks_ = 0;  // engine ticks not yet whole microseconds
  std::string reportedBadTime_;     // the unreadable "LastRewardTime" already reported
  bool hasReportedBadTime_ = false;
};

}  // namespace sp
