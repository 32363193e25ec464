#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/analytics/analytics_log.h"
#include "platform/engine/engine.h"

namespace sp {

// The outcome of the first analytics service's start-up dependency check.
enum class DependencyStatus { Available, Missing, PermissionDenied, Disabled, Other };
const char* DependencyStatusName(DependencyStatus status);

// The first analytics service: events with one parameter, kept in memory and appended to
// "analytics1.jsonl" in the data folder.
//
// Its start-up dependency check runs on a worker thread: it looks at the data folder the events
// go to (absent: Missing; not writable: PermissionDenied; no folder at all: Available, the events
// stay in memory) and hands the status to the caller's callback ON THAT WORKER THREAD. The
// callback may call BringUp() and write log lines; it must touch nothing else. The worker is
// joined by the next check, by WaitForDependencyCheck() and when the engine shuts down.
class AnalyticsService final : public EngineService {
 public:
  static constexpr const char* kFileName = "analytics1.jsonl";

  explicit AnalyticsService(Engine& engine);
  ~AnalyticsService() override;
  static AnalyticsService& Of(Engine& engine) { return engine.GetService<AnalyticsService>(); }

  void LogEvent(std::string_view name, std::string_view parameterName,
                std::string_view parameterValue);
  [[nodiscard]] const AnalyticsLog& log() const { return log_; }

  // Makes the check answer `status` without looking at the disk (tests, the runner).
  std::optional<DependencyStatus> forcedStatus;

  // The check runs on a worker thread, except in the browser build, which has no threads: there
  // it (one look at a folder) runs at once, inside CheckDependencies.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  static constexpr bool kCheckOnAThread = false;
#else
  static constexpr bool kCheckOnAThread = true;
#endif
  void CheckDependencies(std::function<void(DependencyStatus)> onDone);
  // Blocks until a running check (and its callback) has finished.
  void WaitForDependencyCheck();
  [[nodiscard]] bool checkStarted() const { return checkStarted_; }

  // Obtains the service's default application instance: from then on the service is up. Safe to
  // call from the check's worker thread.
  void BringUp() { up_.store(true, std::memory_order_release); }
  [[nodiscard]] bool up() const { return up_.load(std::memory_order_acquire); }

 private:
  Engine& engine_;
  AnalyticsLog log_;
  std::thread worker_;
  bool checkStarted_ = false;
  std::atomic<bool> up_{false};
};

}  // namespace sp
