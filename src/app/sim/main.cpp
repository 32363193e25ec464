// stuntpark-sim: plays the game without a window, driven by a script. See --help.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/runner/game_host.h"
#include "app/runner/runner_options.h"
#include "app/runner/script_runner.h"
#include "platform/engine/log.h"

namespace {

int BadInput(const std::string& reason) {
  std::cerr << "stuntpark-sim: " << reason << "\n";
  return static_cast<int>(sp::RunStatus::Error);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  sp::ParsedOptions parsed = sp::ParseRunnerOptions(args);
  if (!parsed.error.empty()) return BadInput(parsed.error);
  const sp::RunnerOptions& options = parsed.options;
  if (options.help) {
    std::cout << sp::RunnerUsage();
    return 0;
  }

  // Read the whole script before the game starts, so an unreadable one touches no store.
  std::ifstream file;
  if (!options.scriptPath.empty()) {
    file.open(options.scriptPath);
    if (!file) return BadInput("cannot read the script " + options.scriptPath);
  }
  std::istream& in = options.scriptPath.empty() ? std::cin : file;

  sp::Log::SetEcho(options.echoLog);
  std::string error;
  std::unique_ptr<sp::GameHost> host = sp::GameHost::Create(options, error);
  if (!host) return BadInput(error);

  sp::ScriptRunner runner(*host, std::cout, options.json);
  std::string text;
  int number = 0;
  while (!runner.Stopped() && std::getline(in, text)) {
    ++number;
    runner.Execute(number, text);
    runner.RunOwedFrames();
  }
  if (in.bad() && !runner.Stopped())
    runner.Fatal("reading the script failed after line " + std::to_string(number));
  host->Flush();
  sp::RunStatus status = runner.Finish();
  host.reset();
  return static_cast<int>(status);
}
