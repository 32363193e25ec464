// Any bytes as a runner script: every line is split, and the first few are run against a fresh
// game, without a fault however odd the commands and their arguments. Inputs of odd length run
// with JSON output, and every line of it must then read back as JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>

#include "app/runner/game_host.h"
#include "app/runner/script_line.h"
#include "app/runner/script_runner.h"
#include "platform/engine/log.h"

namespace {

// Frames one input may run; a long wait in a script is cut here rather than slowing the search.
constexpr int kFrameBudget = 240;
constexpr int kLinesRun = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  const bool json = size % 2 == 1;
  std::unique_ptr<sp::GameHost> host;
  std::ostringstream out;
  std::unique_ptr<sp::ScriptRunner> runner;
  int number = 0;
  int frames = 0;
  std::size_t start = 0;
  while (start <= script.size()) {
    std::size_t end = script.find('\n', start);
    if (end == std::string_view::npos) end = script.size();
    const std::string_view text = script.substr(start, end - start);
    start = end + 1;
    const sp::ScriptLine line = sp::SplitScriptLine(++number, text);
    // Quoting a word for a message gives it back when read after a command word.
    for (const std::string& word : line.words) {
      const sp::ScriptLine back = sp::SplitScriptLine(number, "say " + sp::QuoteWord(word));
      if (back.words.size() != 2 || back.words[1] != word) std::abort();
    }
    if (number > kLinesRun || line.empty()) continue;
    if (!host) {
      std::string error;
      host = sp::GameHost::Create(sp::RunnerOptions{}, error);
      if (!host) std::abort();
      runner = std::make_unique<sp::ScriptRunner>(*host, out, json);
    }
    if (runner->Stopped()) break;
    runner->Execute(line);
    while (runner->Busy() && frames < kFrameBudget) {
      runner->Step();
      ++frames;
    }
    if (runner->Busy()) break;
  }
  if (runner) runner->Finish();
  runner.reset();
  host.reset();
  sp::Log::Clear();
  if (json) {
    std::istringstream lines(out.str());
    for (std::string l; std::getline(lines, l);)
      if (nlohmann::json::parse(l, nullptr, false).is_discarded()) std::abort();
  }
  return 0;
}
