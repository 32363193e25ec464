/*
 * Formats and parses small pieces of text for the runner's messages and number arguments.
 */
#include "app/runner/report_text.h"

#include <cmath>

#include "platform/engine/inspector.h"

namespace sp {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string DescribeNotification(const std::string& channelId, const LocalNotification& n) {
  std::string s = Quoted(n.title) + " " + Quoted(n.text) + " on " + channelId + " at " +
                  FormatLocalTime(n.fireTime);
  // The count is in seconds: 86400 / 3600 prints as ", every 24 h". A zero interval adds nothing.
  if (n.repeatInterval.count() > 0)
    s += ", every " + FormatNumber(static_cast<double>(n.repeatInterval.count()) / 3600) + " h";
  return s;
}

std::optional<double> ReadNumber(std::string_view word) {
  if (word.empty()) return std::nullopt;
  try {
    std::size_t used = 0;
    double v = std::stod(std::string(word), &used);
    // Refuses trailing characters ("0.8x") and the words "inf" and "nan", which std::stod accepts.
    if (used != word.size() || !std::isfinite(v)) return std::nullopt;
    return v;
  } catch (...) {
    return std::nullopt;
  }
}

bool IsToleranceWord(std::string_view word) {
  return word.starts_with("\xC2\xB1") || word.starts_with("+-");
}

std::optional<double> ReadTolerance(std::string_view word) {
  if (!IsToleranceWord(word)) return std::nullopt;
  // Both spellings are two bytes long, since ± is C2 B1 in UTF-8, so one cut serves both.
  word.remove_prefix(2);
  auto v = ReadNumber(word);
  if (!v || *v < 0) return std::nullopt;
  return v;
}

}  // namespace sp
