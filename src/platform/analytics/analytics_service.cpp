/*
 * Records one-parameter events through AnalyticsLog and runs the data folder check.
 * CheckDependencies gathers its inputs on the calling thread, then starts worker_ or runs the
 * check in place, and the check ends by calling onDone. Joining worker_ before a new check and on
 * destruction keeps at most one check running per service.
 */
#include "platform/analytics/analytics_service.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace sp {

const char* DependencyStatusName(DependencyStatus status) {
  switch (status) {
    case DependencyStatus::Available:
      return "Available";
    case DependencyStatus::Missing:
      return "Missing";
    case DependencyStatus::PermissionDenied:
      return "PermissionDenied";
    case DependencyStatus::Disabled:
      return "Disabled";
    case DependencyStatus::Other:
      return "Other";
  }
  return "Other";
}

namespace {

DependencyStatus CheckFolder(const std::string& directory) {
  if (directory.empty()) return DependencyStatus::Available;
  std::error_code ec;
  auto st = std::filesystem::status(directory, ec);
  // A lookup that fails for another reason, such as a parent folder that may not be searched, also
  // counts as Missing.
  if (ec || !std::filesystem::exists(st)) return DependencyStatus::Missing;
  if (!std::filesystem::is_directory(st)) return DependencyStatus::Other;
  if (::access(directory.c_str(), W_OK) != 0) return DependencyStatus::PermissionDenied;
  return DependencyStatus::Available;
}

}  // namespace

AnalyticsService::AnalyticsService(Engine& engine) : engine_(engine), log_(engine, kFileName) {}

AnalyticsService::~AnalyticsService() { WaitForDependencyCheck(); }

void AnalyticsService::LogEvent(std::string_view name, std::string_view parameterName,
                                std::string_view parameterValue) {
  log_.Append(name, parameterName, parameterValue);
}

void AnalyticsService::CheckDependencies(std::function<void(DependencyStatus)> onDone) {
  // Assigning to a joinable std::thread terminates the program, so the earlier worker is joined
  // first. For the same reason onDone must not call this from the worker, which cannot join
  // itself.
  WaitForDependencyCheck();
  checkStarted_ = true;
  // The worker gets copies only: it never reads the engine.
  std::string directory = engine_.dataDirectory;
  std::optional<DependencyStatus> forced = forcedStatus;
  auto check = [directory = std::move(directory), forced, onDone = std::move(onDone)] {
    DependencyStatus status = forced ? *forced : CheckFolder(directory);
    if (onDone) onDone(status);
  };
  if constexpr (kCheckOnAThread) {
    worker_ = std::thread(std::move(check));
  } else {
    check();
  }
}

void AnalyticsService::WaitForDependencyCheck() {
  // Not joinable before the first check or after a join, so repeated calls return at once.
  if (worker_.joinable()) worker_.join();
}

}  // namespace sp
