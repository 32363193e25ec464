/*
 * Carries one command line through to an exit status. Help, version and a replay check return
 * early; otherwise the script source is chosen, the host is created from the options, and a
 * ScriptRunner gets the text line by line until the input ends or a command stops it. The runner
 * borrows the host, so the host must outlive its last use. The collected results give the status
 * and, when asked for, the JUnit report.
 */
#include "app/runner/sim_main.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>

#include "app/runner/game_host.h"
#include "app/runner/junit_report.h"
#include "app/runner/replay_verify.h"
#include "app/runner/runner_options.h"
#include "app/runner/script_runner.h"
#include "platform/engine/log.h"
#include "platform/engine/player_data_folder.h"

namespace sp {
namespace {

// A file of bytes where a script of text lines was asked for (a replay, a damaged recording) would
// be read as lines of noise, each refused with its bytes shown: say once what it is instead.
std::string NotAScript(const std::string& text) {
  // A text shorter than four bytes, even an empty one, just fails to match: compare clamps the
  // length.
  if (text.compare(0, 4, "SPRP") == 0)
    return "is a replay, not a script: stuntpark-sim --verify-replay checks it, stuntpark --replay "
           "shows it";
  if (const std::size_t nul = text.find('\0'); nul != std::string::npos) {
    const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<long>(nul), '\n');
    return "is not a script of text lines: line " + std::to_string(line) + " holds a NUL byte";
  }
  return {};
}

}  // namespace

int RunSimulator(const std::vector<std::string>& args, std::istream& input, bool inputIsTerminal,
                 std::ostream& out, std::ostream& err) {
  auto badInput = [&](const std::string& reason) {
    err << "stuntpark-sim: " << reason << "\n";
    err.flush();
    return static_cast<int>(RunStatus::Error);
  };
  ParsedOptions parsed = ParseRunnerOptions(args);
  if (!parsed.error.empty()) return badInput(parsed.error);
  RunnerOptions& options = parsed.options;
  if (options.help) {
    out << RunnerUsage();
    return 0;
  }
  if (options.version) {
    out << "stuntpark-sim " << STUNTPARK_VERSION << "\n";
    return 0;
  }
  if (!options.verifyReplayPath.empty()) {
    // The replayed game's log lines are not the check's answer.
    Log::SetEcho(options.echoLog);
    const int status = VerifyReplayFile(options.verifyReplayPath, out, err);
    Log::SetEcho(false);
    return status;
  }
  if (options.playerData) {
    PlayerDataFolder folder = PlayerDataFolder::Find();
    if (!folder.error.empty()) return badInput(folder.error);
    options.dataDir = folder.path.string();
  }
  // No path and "-" both mean the caller's stream. That one is read line by line as it arrives, so
  // NotAScript does not look at it.
  const bool fromInput = options.scriptPath.empty() || options.scriptPath == "-";

  // Read the whole script before the game starts, so that an unreadable one touches no store.
  std::istringstream script;
  if (!fromInput) {
    std::error_code ec;
    // Opening a folder as a stream can succeed and fail only on reading, so it is ruled out by
    // itself.
    if (std::filesystem::is_directory(options.scriptPath, ec))
      return badInput("cannot read the script " + options.scriptPath + ": it is a folder");
    std::ifstream file(options.scriptPath, std::ios::binary);
    if (!file) return badInput("cannot read the script " + options.scriptPath);
    std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return badInput("cannot read the script " + options.scriptPath);
    if (std::string why = NotAScript(all); !why.empty())
      return badInput(options.scriptPath + " " + why);
    script.str(std::move(all));
  }
  // The report's file is made now, so that a path that cannot be written stops the run early.
  if (!options.junitPath.empty()) {
    // This also empties an older report. The stream closes with the block, and the file is opened
    // again once the results are known.
    std::ofstream report(options.junitPath, std::ios::binary | std::ios::trunc);
    if (!report) return badInput("cannot write the report " + options.junitPath);
  }
  std::istream& in = fromInput ? input : script;
  if (fromInput && inputIsTerminal)
    err << "stuntpark-sim: reading commands, one per line; end with Ctrl-D (--help for the list)\n";

  Log::SetEcho(options.echoLog);
  std::string error;
  std::unique_ptr<GameHost> host = GameHost::Create(options, error);
  if (!host) return badInput(error);

  ScriptRunner runner(*host, out, options.json);
  std::string text;
  int number = 0;
  // Stopped() is tested before getline, so no further line is taken from the input after a failed
  // command. Blank lines count too, which keeps the numbers equal to those of the file.
  while (!runner.Stopped() && std::getline(in, text)) {
    ++number;
    runner.Execute(number, text);
    // The next line must find the time already passed: after `frames 30`, all 30 frames run before
    // a following expect looks.
    runner.RunOwedFrames();
  }
  // A normal end of input sets only eof and fail; bad means a read error, and a script cut short
  // must not count as passed.
  if (in.bad() && !runner.Stopped())
    runner.Fatal("reading the commands failed after line " + std::to_string(number));
  host->Flush();
  RunStatus status = runner.Finish();
  if (!options.junitPath.empty()) {
    std::string suite = fromInput ? std::string("standard input")
                                  : std::filesystem::path(options.scriptPath).stem().string();
    std::ofstream report(options.junitPath, std::ios::binary | std::ios::trunc);
    report << JunitXml(suite, runner.results());
    // Flushing brings a full disk to light in the stream's state before it is tested. A lost
    // report gives status 2 even when the expects held.
    report.flush();
    if (!report) {
      err << "stuntpark-sim: cannot write the report " << options.junitPath << "\n";
      status = RunStatus::Error;
    }
  }
  // The runner still refers to the host, so nothing may be asked of it from here on. The echo
  // stays as set until the host is gone.
  host.reset();
  Log::SetEcho(false);
  return static_cast<int>(status);
}

}  // namespace sp
