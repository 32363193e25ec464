/*
 * Checks a recorded run by simulating its inputs again and comparing the finish with the one the
 * replay claims. CheckReplay does the comparison on a decoded replay, and the other two functions
 * feed it, from bytes or from a file. VerifyReplayFile also loads the game's content and turns the
 * verdict into output and an exit status.
 */
#include "app/runner/replay_verify.h"

#include "content/catalogue.h"
#include "content/replay_check.h"
#include "gameplay/replay_recorder.h"
#include "state/best_time.h"

namespace sp {

ReplayCheck CheckReplay(const Replay& replay, std::shared_ptr<const Catalogue> catalogue) {
  // This must come before the catalogue is moved into the simulation below, after which the
  // pointer is empty. It is dereferenced unchecked, so callers must pass a loaded catalogue.
  if (std::string why = ReplayMismatch(replay, *catalogue); !why.empty())
    return {ReplayVerdict::kRefused, why};
  ReplaySimulation run(replay, std::move(catalogue));
  while (run.Step()) {
  }
  const std::string claimed = FormatRunTime(replay.finishMillis);
  if (!run.finished())
    return {ReplayVerdict::kRefused,
            "its inputs do not finish level " + std::to_string(replay.levelNumber) + " in its " +
                std::to_string(replay.inputs.size()) + " steps (it claims a finish at " + claimed +
                "): the inputs were changed"};
  // Catches a finish before the last input: with 600 inputs, a run that finishes at step 590 is
  // refused even though it reached the goal.
  if (run.finishStep() != replay.inputs.size())
    return {ReplayVerdict::kRefused, "its inputs finish at " + FormatRunTime(run.finishMillis()) +
                                         ", not at step " + std::to_string(replay.inputs.size()) +
                                         " (" + claimed + "): the inputs were changed"};
  if (run.finishMillis() != replay.finishMillis)
    return {ReplayVerdict::kRefused, "its inputs finish at " + FormatRunTime(run.finishMillis()) +
                                         ", the replay claims " + claimed +
                                         ": the recorded time was changed"};
  return {ReplayVerdict::kReproduced, FormatRunTime(run.finishMillis())};
}

ReplayCheck CheckReplayBytes(std::string_view bytes, std::shared_ptr<const Catalogue> catalogue) {
  std::string error;
  const std::optional<Replay> replay = DecodeReplay(bytes, error);
  if (!replay) return {ReplayVerdict::kUnreadable, error};
  return CheckReplay(*replay, std::move(catalogue));
}

int VerifyReplayFile(const std::string& path, std::ostream& out, std::ostream& err) {
  // Ends each unsuccessful path: it writes the reason to err and returns the verdict's number, 1
  // or 2, as the exit status. Nothing goes to out in those cases.
  auto say = [&](ReplayVerdict verdict, const std::string& line) {
    err << "stuntpark-sim: " << line << "\n";
    err.flush();
    return static_cast<int>(verdict);
  };
  // Missing data is reported before loading is tried, so the user gets that reason and not a load
  // error.
  if (std::string missing = MissingDataError(); !missing.empty())
    return say(ReplayVerdict::kUnreadable, missing);
  CatalogueLoadResult content = LoadCatalogue(DataDirectory());
  if (!content.catalogue)
    return say(ReplayVerdict::kUnreadable,
               "the content in " + DataDirectory().string() + " is refused:\n" + content.error);
  std::string error;
  const std::optional<Replay> replay = ReadReplayFile(path, error);
  if (!replay) return say(ReplayVerdict::kUnreadable, error);
  const ReplayCheck check = CheckReplay(*replay, content.catalogue);
  if (check.verdict != ReplayVerdict::kReproduced)
    return say(check.verdict, path + " is refused: " + check.line);
  out << "level " << replay->levelNumber << ", car " << replay->carNumber << ": finish "
      << check.line << " reproduced\n";
  out.flush();
  return 0;
}

}  // namespace sp
