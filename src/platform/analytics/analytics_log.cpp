/*
 * Turns analytics events into JSON lines and appends them to a file in the data folder. Append
 * builds the event, picks a new target when the engine's data directory has changed, queues the
 * line in owed_ and has WriteOwed open the file if needed and drain the queue. The event joins the
 * in-memory list whether or not the write worked. The session id in each line comes from an engine
 * service, so logs of the same engine share it.
 */
#include "platform/analytics/analytics_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/engine/data_folder.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

namespace sp {

namespace {

// splitmix64: neighbouring inputs give unrelated outputs.
std::uint64_t Mix(std::uint64_t z) {
  z += 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

}  // namespace

std::string AnalyticsSessionId(unsigned long long seed, std::int64_t moment) {
  std::uint64_t z = Mix(seed);
  // A moment of 0 skips the second mix, so the id then depends on the seed alone.
  if (moment != 0) z = Mix(z ^ static_cast<std::uint64_t>(moment));
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(z));
  return buf;
}

AnalyticsSession::AnalyticsSession(Engine& engine)
    : id_(AnalyticsSessionId(engine.seed, engine.deviceClock.Now().unixMicros)) {}

std::string JsonEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (char ch : text) {
    // Where plain char is signed, a UTF-8 byte such as 0xC3 would be negative and pass the test
    // below 0x20; unsigned, it is copied unchanged.
    auto u = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (u < 0x20) {
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\u%04x", u);
          out += esc;
        } else {
          out += ch;
        }
    }
  }
  return out;
}

AnalyticsLog::AnalyticsLog(Engine& engine, std::string fileName)
    : engine_(engine), fileName_(std::move(fileName)) {}

const std::string& AnalyticsLog::session() const { return AnalyticsSession::Of(engine_).id(); }

std::string AnalyticsLog::ToJsonLine(const AnalyticsEvent& e) const {
  auto quoted = [](const std::optional<std::string>& s) {
    return s ? "\"" + JsonEscape(*s) + "\"" : std::string("null");
  };
  char time[32];
  std::snprintf(time, sizeof time, "%.3f", e.time);
  return std::string("{\"t\":") + time + ",\"session\":\"" + session() + "\",\"name\":\"" +
         JsonEscape(e.name) + "\",\"param\":" + quoted(e.param) + ",\"value\":" + quoted(e.value) +
         "}";
}

AnalyticsLog::~AnalyticsLog() {
  if (fd_ >= 0) ::close(fd_);
}

// Only chooses the target; WriteOwed opens it. Lines owed to the previous folder are dropped here,
// though their events stay in events_, and clearing failure_ lets the same error be reported anew
// for the new folder.
void AnalyticsLog::OpenFor(const std::string& directory) {
  openedDirectory_ = directory;
  opened_ = true;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  path_.clear();
  owed_.clear();
  failure_ = 0;
  fileToOpen_ =
      directory.empty() ? std::string() : (std::filesystem::path(directory) / fileName_).string();
}

void AnalyticsLog::ReportFailure(const std::string& what, int err) {
  if (err == failure_) return;
  failure_ = err;
  Log::Error("analytics", what + "; events stay in memory and are written with the next one");
}

void AnalyticsLog::WriteOwed() {
  if (fd_ < 0) {
    fd_ = OpenDataFile(fileToOpen_, O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd_ < 0) {
      // Saved at once, because building the message may change errno.
      const int err = errno;
      ReportFailure(err == ELOOP
                        ? DataFileError("", fileToOpen_, err)
                        : "cannot open " + fileToOpen_ + " for writing: " + std::strerror(err),
                    err);
      return;
    }
    // Made private before the first line goes in: the events are the player's own.
    ::fchmod(fd_, 0600);
    path_ = fileToOpen_;
  }
  // A write may take only part of the buffer: with 100 bytes owed and 60 written, the last 40 go
  // out on the next pass. After an error exactly the unwritten tail remains, so a later call
  // resumes even in the middle of a line.
  while (!owed_.empty()) {
    const ssize_t wrote = ::write(fd_, owed_.data(), owed_.size());
    if (wrote < 0) {
      const int err = errno;
      if (err == EINTR) continue;
      ReportFailure("writing " + path_ + " failed: " + std::strerror(err), err);
      return;
    }
    owed_.erase(0, static_cast<std::size_t>(wrote));
  }
  if (failure_ != 0) {
    failure_ = 0;
    Log::Info("analytics", "writing " + path_ + " works again");
  }
}

void AnalyticsLog::Append(std::string_view name, std::optional<std::string_view> param,
                          std::optional<std::string_view> value) {
  AnalyticsEvent e;
  e.time = TicksToSeconds(engine_.realTicks());
  e.name = std::string(name);
  // An absent param stays nullopt and is written as null, while an empty one is written as "".
  if (param) e.param = std::string(*param);
  if (value) e.value = std::string(*value);
  // The data folder may be set after the service was made (the runner sets it from its options).
  if (!opened_ || openedDirectory_ != engine_.dataDirectory) OpenFor(engine_.dataDirectory);
  if (!fileToOpen_.empty()) {
    owed_ += ToJsonLine(e);
    owed_ += '\n';
    WriteOwed();
  }
  // Moved last, since ToJsonLine still needs the event's strings above.
  events_.push_back(std::move(e));
}

}  // namespace sp
