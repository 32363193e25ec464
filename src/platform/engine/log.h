#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sp {

enum class LogLevel { Info, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

// The platform log. Lines go to stderr (unless echo is off) and are kept for tests and tools.
// Safe to call from any thread: the store's writer thread reports through it.
class Log {
 public:
  static void Info(std::string_view text);
  static void Error(std::string_view text);
  // A platform diagnostic with a tag naming its source: "store: cannot open ...".
  static void Info(std::string_view tag, std::string_view text);
  static void Error(std::string_view tag, std::string_view text);

  // Lines written since start or since the last Clear, oldest first (a bounded window).
  static std::vector<LogLine> Lines();
  static void Clear();
  static void SetEcho(bool echoToStderr);
};

// Drops the lines the current thread writes while it lives (other threads' lines still go): a
// run played again in an engine of its own would tell its story a second time.
class LogQuiet {
 public:
  LogQuiet();
  ~LogQuiet();
  LogQuiet(const LogQuiet&) = delete;
  LogQuiet& operator=(const LogQuiet&) = delete;
};

}  // namespace sp
