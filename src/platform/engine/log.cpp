/*
 * Info and Error all end in one writer, which skips the line if the calling thread is quiet and
 * otherwise prints and stores it under a single mutex. The same mutex guards the stored lines and
 * the echo flag, so reading, clearing and switching echo never meet a half-finished write.
 * Quietness is kept per thread and needs no lock.
 */
#include "platform/engine/log.h"

#include <cstdio>
#include <deque>
#include <mutex>

namespace sp {
namespace {

// Long soak runs write many lines; tools only need the recent ones.
constexpr std::size_t kKeptLines = 20000;

struct LogState {
  std::mutex mutex;
  std::deque<LogLine> lines;
  bool echo = true;
};

LogState& State() {
  static LogState state;
  return state;
}

// A count rather than a flag, so LogQuiet objects can nest: with two alive it is 2, and writing
// resumes only at 0.
thread_local int quietDepth = 0;

void Write(LogLevel level, std::string_view text) {
  if (quietDepth > 0) return;
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.echo) {
    std::fprintf(stderr, "%s %.*s\n", level == LogLevel::Error ? "[error]" : "[info]",
                 static_cast<int>(text.size()), text.data());
  }
  // Dropping the oldest line before adding one keeps the size at kKeptLines or less.
  if (s.lines.size() >= kKeptLines) s.lines.pop_front();
  s.lines.push_back({level, std::string(text)});
}

std::string Tagged(std::string_view tag, std::string_view text) {
  std::string out(tag);
  out += ": ";
  out += text;
  return out;
}

}  // namespace

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }
void Log::Info(std::string_view tag, std::string_view text) {
  Write(LogLevel::Info, Tagged(tag, text));
}
void Log::Error(std::string_view tag, std::string_view text) {
  Write(LogLevel::Error, Tagged(tag, text));
}

std::vector<LogLine> Log::Lines() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  return {s.lines.begin(), s.lines.end()};
}

void Log::Clear() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.lines.clear();
}

LogQuiet::LogQuiet() { ++quietDepth; }
LogQuiet::~LogQuiet() { --quietDepth; }

void Log::SetEcho(bool echoToStderr) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.echo = echoToStderr;
}

}  // namespace sp
