#include "app/runner/session_script.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <system_error>

#include "app/runner/iso_time.h"
#include "app/runner/script_line.h"
#include "app/runner/targets.h"
#include "platform/engine/data_folder.h"

namespace sp {
namespace {

// The second line of every recording, which tells an older recording from another file.
constexpr const char* kRecordedBy = "# A window session recorded by stuntpark --record";

// A text a script line can carry: a line break would end the line.
bool FitsOnALine(const std::string& text) {
  return text.find('\n') == std::string::npos && text.find('\r') == std::string::npos;
}

// A comment holds any text, with its control characters shown as spaces.
std::string CommentText(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return text;
}

std::string Seconds(std::int64_t frames) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3f", static_cast<double>(frames) / 60.0);
  return buffer;
}

std::string FramesLine(std::int64_t count, std::int64_t upTo) {
  return "frames " + std::to_string(count) + "  # to frame " + std::to_string(upTo) + ", " +
         Seconds(upTo) + " s";
}

// The expect for one store entry as the session left it (`value` null: no entry), or a comment
// saying why it cannot be checked.
std::string ExpectStoreLine(const std::string& key, const PrefsValue* value) {
  if (!FitsOnALine(key))
    return "# the key " + CommentText(key) + " holds a line break: not checked";
  const std::string head = "expect store " + QuoteWord(key) + " ";
  if (value == nullptr) return head + "none";
  if (const auto* n = std::get_if<std::int32_t>(value)) return head + std::to_string(*n);
  const std::string& text = std::get<std::string>(*value);
  if (!FitsOnALine(text))
    return "# " + CommentText(key) + " holds a text with a line break: not checked";
  // `expect store KEY none` asks for no entry, quoted or not.
  if (text == "none")
    return "# " + CommentText(key) +
           " holds the text \"none\", which reads as no entry: not checked";
  return head + QuoteWord(text);
}

const char* KeyName(KeyRole role) {
  switch (role) {
    case KeyRole::Back:
      return "escape";
    case KeyRole::Confirm:
      return "enter";
    case KeyRole::Restart:
      return "delete";
    case KeyRole::Reset:
      return "backspace";
    // The runner's gear key finds a button by names of its own; the keys for watching a replay
    // have no command, as the runner watches none.
    case KeyRole::Gear:
    case KeyRole::PlayPause:
    case KeyRole::StepFrame:
    case KeyRole::Slower:
    case KeyRole::Faster:
    case KeyRole::SeekBack:
    case KeyRole::SeekForward:
    case KeyRole::SeekStart:
    case KeyRole::None:
      break;
  }
  return nullptr;
}

}  // namespace

SessionScript::SessionScript(const RunnerOptions& options, PrefsMap storeAtStart)
    : start_(std::move(storeAtStart)) {
  options_ = "--clock " + FormatIsoTime(options.clock) + " --seed " + std::to_string(options.seed) +
             " --scene " + std::to_string(options.scene) + " --ads " +
             (options.adsFill ? "fill" : "nofill") + " --net " +
             (options.online ? "online" : "offline");
  if (options.adCapSeconds) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", *options.adCapSeconds);
    options_ += std::string(" --ad-cap ") + buffer;
  }
}

void SessionScript::Add(std::string line) {
  if (frames_ > framesWritten_) {
    lines_.push_back(FramesLine(frames_ - framesWritten_, frames_));
    framesWritten_ = frames_;
  }
  lines_.push_back(std::move(line));
}

void SessionScript::Press(const std::string& target) { Add("press " + QuoteWord(target)); }
void SessionScript::Release(const std::string& target) { Add("release " + QuoteWord(target)); }
void SessionScript::Tap(const std::string& target) { Add("tap " + QuoteWord(target)); }
void SessionScript::Toggle(const std::string& target, bool on) {
  Add("toggle " + QuoteWord(target) + (on ? " on" : " off"));
}

bool SessionScript::HasKey(KeyRole role) { return KeyName(role) != nullptr; }

void SessionScript::Key(KeyRole role) {
  if (const char* name = KeyName(role))
    Add(std::string("key ") + name + " down");
  else
    Inexact(std::string("the ") + KeyRoleName(role) + " key");
}

void SessionScript::AppPause() { Add("app pause"); }
void SessionScript::AppResume() { Add("app resume"); }
void SessionScript::AppQuit() { Add("app quit"); }

void SessionScript::Inexact(const std::string& what) {
  // A drag or a half-pressed trigger lasts many frames: one note for each stretch of it.
  if (what == inexactWhat_ && inexactFrame_ + 1 >= frames_) {
    inexactFrame_ = frames_;
    return;
  }
  inexactWhat_ = what;
  inexactFrame_ = frames_;
  ++inexact_;
  Add("# not replayed exactly: " + CommentText(what));
}

void SessionScript::Keys(const DeviceInput& held) {
  // The script's keys are fully down or up; the replay's input follows what was written.
  auto pedal = [&](float now, float& written, const char* name) {
    if (now != 0 && now != 1) Inexact(std::string(name) + " held part way (a pad's trigger)");
    const float want = now >= 0.5f ? 1.0f : 0.0f;
    if (want == written) return;
    written = want;
    Add(std::string("key ") + name + (want > 0 ? " down" : " up"));
  };
  pedal(held.throttle, keys_.throttle, "gas");
  pedal(held.brake, keys_.brake, "brake");
  if (held.steer != 0 && std::fabs(held.steer) != 1) Inexact("steering part way (a pad's stick)");
  const float steer = held.steer >= 0.5f ? 1.0f : (held.steer <= -0.5f ? -1.0f : 0.0f);
  if (steer != keys_.steer) {
    if (steer == 0)
      Add(keys_.steer < 0 ? "key left up" : "key right up");
    else
      Add(steer < 0 ? "key left down" : "key right down");
    keys_.steer = steer;
  }
  if (held.handbrake != keys_.handbrake) {
    keys_.handbrake = held.handbrake;
    Add(held.handbrake ? "key handbrake down" : "key handbrake up");
  }
  // The window tilts with the steering keys, which steer the same either way; a tilt of its own
  // has no command.
  if (held.tilt != 0 && held.tilt != held.steer) Inexact("the device tilted");
}

std::string SessionScript::Text(const std::string& sceneName, const PrefsMap& storeAtEnd) const {
  std::string out = "#! options: " + options_ + "\n";
  out += std::string(kRecordedBy) + ": " + std::to_string(frames_) + " frames, " +
         Seconds(frames_) + " s of play.\n";
  out +=
      "# Play it again with tests/journeys/run_journey.sh stuntpark-sim FILE, or stuntpark-sim "
      "--script FILE and the options above.\n";
  for (const std::string& line : lines_) out += line + "\n";
  if (frames_ > framesWritten_) out += FramesLine(frames_ - framesWritten_, frames_) + "\n";
  out += "expect scene " + QuoteWord(sceneName) + "\n";
  std::set<std::string, std::less<>> keys;
  for (const auto& [key, value] : start_) keys.insert(key);
  for (const auto& [key, value] : storeAtEnd) keys.insert(key);
  for (const std::string& key : keys) {
    const auto before = start_.find(key);
    const auto after = storeAtEnd.find(key);
    const PrefsValue* now = after == storeAtEnd.end() ? nullptr : &after->second;
    const bool was = before != start_.end();
    if ((was && now != nullptr && before->second == *now) || (!was && now == nullptr)) continue;
    out += ExpectStoreLine(key, now) + "\n";
  }
  return out;
}

std::string TargetOf(const Engine& engine, const Component& control) {
  const GameObject& object = control.gameObject();
  const std::string className = control.ClassName();
  auto names = [&](const std::string& word) {
    ResolvedTarget r = ResolveTarget(engine, word);
    if (!r.ok || r.target.isField) return false;
    if (r.target.component != nullptr) return r.target.component == &control;
    if (r.target.object != &object) return false;
    // A path gives the object; the command takes the first control of its class on it.
    for (const auto& c : object.components())
      if (c->IsAlive() && c->ClassName() == className) return c.get() == &control;
    return false;
  };
  if (std::string path = object.Path(); names(path)) return path;
  const std::vector<Component*> all = ComponentsOfClass(engine, className);
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i] == &control) {
      std::string word = className + "[" + std::to_string(i) + "]";
      if (names(word)) return word;
    }
  return {};
}

std::string CheckRecordingPath(const std::filesystem::path& path) {
  std::error_code ec;
  if (path.empty()) return "--record needs a file name";
  if (std::filesystem::is_directory(path, ec)) return path.string() + " is a folder";
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  if (!std::filesystem::is_directory(folder, ec))
    return "cannot write " + path.string() + ": there is no folder " + folder.string();
  // A file already there is replaced only when it is an older recording (or empty): a name
  // mistyped for a replay or a journey must not cost it.
  if (std::filesystem::exists(path, ec) && std::filesystem::file_size(path, ec) != 0) {
    std::ifstream in(path, std::ios::binary);
    std::string first, second;
    if (!in) return "cannot read " + path.string() + " to see whether it is a recording";
    std::getline(in, first);
    std::getline(in, second);
    if (first.rfind("#! options:", 0) != 0 || second.rfind(kRecordedBy, 0) != 0)
      return path.string() + " holds something other than a recorded session: not replaced";
  }
  // The file is written at the end as a temporary file beside it renamed over it: try that one.
  std::filesystem::path probe = path;
  probe += ".tmp";
  const int fd = OpenDataFile(probe, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return DataFileError("cannot write", probe, errno);
  ::close(fd);
  ::unlink(probe.c_str());
  return {};
}

}  // namespace sp
