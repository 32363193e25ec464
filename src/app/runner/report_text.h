#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/notify/notification_service.h"

namespace sp {

// Texts the runner's commands share in their messages and printouts.

// `s` in double quotes, as a message shows a text.
std::string Quoted(const std::string& s);

// "\"Title\" \"Text\" on channel_id at 2026-01-02 10:00 (+00:00), every 24 h".
std::string DescribeNotification(const std::string& channelId, const LocalNotification& n);

// A number with a tolerance: "0.45 ±0.01" reads as 0.45 and 0.01, "+-0.01" as well. Reads a
// tolerance word (nullopt when `word` is not one, or when its number is negative).
std::optional<double> ReadTolerance(std::string_view word);
[[nodiscard]] bool IsToleranceWord(std::string_view word);

// A finite number written in full ("0.8", "-2", "1e3"); nullopt otherwise.
std::optional<double> ReadNumber(std::string_view word);

}  // namespace sp
