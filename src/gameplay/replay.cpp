/*
 * Turns a finished run into bytes and back. Encoding writes a fixed-width header, two varint
 * counts, the events as gaps between steps, and last the coded inputs, which run to the end of the
 * bytes. Decoding pulls the same fields through one Reader, whose position is the only state they
 * share, so reads must keep exactly the order of the writes. Counts are checked against their
 * limits before they size or fill a vector, and the format version then picks the decoder for the
 * inputs. A refusal leaves its reason in `error`.
 */
#include "gameplay/replay.h"

#include <cstring>

#include "gameplay/replay_coding.h"

namespace sp {
namespace {

constexpr char kMagic[4] = {'S', 'P', 'R', 'P'};
// Format 1: which fields a run's record carries (the others repeat the run before), and its
// buttons.
constexpr std::uint8_t kHasThrottle = 1, kHasBrake = 2, kHasSteer = 4, kHasButtons = 8;
constexpr std::uint8_t kHandbrakeBit = 1, kReverseBit = 2;
// Shares the byte of the event's kind, whose values 1 and 2 leave the top bit free: a Reset
// between frames is stored as 0x82.
constexpr std::uint8_t kBetweenFramesBit = 0x80;

// Lowest byte first on any machine: 0x0102 in two bytes goes out as 02 01. Bits above the given
// width are dropped, so the width must hold the field.
void PutFixed(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Seven bits a byte, lowest group first, the top bit meaning that more follow: 300 becomes ac 02.
// Zero still takes one byte, since the last push is outside the loop.
void PutVarint(std::string& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7f) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

// Holds a view, not a copy, so the bytes must outlive it. `at_` never passes the end, which keeps
// the subtraction in `Fixed` from wrapping.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool Fixed(int count, std::uint64_t& value) {
    if (bytes_.size() - at_ < static_cast<std::size_t>(count)) return false;
    value = 0;
    for (int i = 0; i < count; ++i)
      value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i);
    at_ += static_cast<std::size_t>(count);
    return true;
  }
  bool Varint(std::uint64_t& value) {
    value = 0;
    // Ten bytes at most, with shifts 0 to 63; a tenth byte that still announces another is
    // refused.
    for (int shift = 0; shift < 64; shift += 7) {
      if (at_ >= bytes_.size()) return false;
      const auto byte = static_cast<unsigned char>(bytes_[at_++]);
      value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
      if ((byte & 0x80) == 0) return true;
    }
    return false;
  }
  [[nodiscard]] bool AtEnd() const { return at_ == bytes_.size(); }
  [[nodiscard]] std::string_view Rest() const { return bytes_.substr(at_); }
  [[nodiscard]] std::size_t offset() const { return at_; }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

bool Fail(std::string& error, const std::string& why) {
  error = why;
  return false;
}

// Format 1's inputs: runs of equal steps, each a head byte (which fields differ from the run
// before, and a short count) with an optional count and the changed fields.
bool DecodeRuns(Reader& r, std::uint64_t steps, std::vector<ReplayInput>& inputs,
                std::string& error) {
  inputs.reserve(static_cast<std::size_t>(steps));
  // Kept across the loop, because a run stores only what changed. Fields the first run leaves out
  // stay zero.
  ReplayInput current;
  while (inputs.size() < steps) {
    std::uint64_t head = 0, count = 0;
    // The head's upper four bits hold a count of 1 to 15, and zero there means a varint count
    // follows. Head 0x35 is three steps with new throttle and steering.
    if (!r.Fixed(1, head) || ((head >> 4) == 0 && !r.Varint(count)))
      return Fail(error, "the replay's inputs end after " + std::to_string(inputs.size()) + " of " +
                             std::to_string(steps) + " steps");
    const std::uint64_t mask = head & 0x0f;
    if ((head >> 4) != 0) count = head >> 4;
    // A zero count would add nothing and let the loop spin on; the loop's condition keeps the
    // subtraction from going below zero.
    if (count == 0 || count > steps - inputs.size())
      return Fail(error, "a run of inputs at byte " + std::to_string(r.offset() + sizeof kMagic) +
                             " does not fit the replay's steps");
    std::uint64_t v = 0;
    // Succeeds without reading when the bit is clear and leaves `v` from an earlier field, so the
    // mask is tested again before each use.
    auto field = [&](std::uint8_t bit) { return (mask & bit) == 0 || r.Fixed(1, v); };
    if (!field(kHasThrottle)) return Fail(error, "the replay is cut short in its inputs");
    if ((mask & kHasThrottle) != 0) current.throttle = static_cast<std::uint8_t>(v);
    if (!field(kHasBrake)) return Fail(error, "the replay is cut short in its inputs");
    if ((mask & kHasBrake) != 0) current.brake = static_cast<std::uint8_t>(v);
    if (!field(kHasSteer)) return Fail(error, "the replay is cut short in its inputs");
    if ((mask & kHasSteer) != 0) {
      // The byte is taken as two's complement: 0xff is -1. Only 0x80, which is -128, falls outside
      // the symmetric steering range.
      const auto steer = static_cast<std::int8_t>(static_cast<std::uint8_t>(v));
      if (steer < -127) return Fail(error, "a replay steering value is out of range");
      current.steer = steer;
    }
    if (!field(kHasButtons)) return Fail(error, "the replay is cut short in its inputs");
    if ((mask & kHasButtons) != 0) {
      if ((v & ~static_cast<std::uint64_t>(kHandbrakeBit | kReverseBit)) != 0)
        return Fail(error, "a replay input record has unknown buttons");
      current.handbrake = (v & kHandbrakeBit) != 0;
      current.reverse = (v & kReverseBit) != 0;
    }
    inputs.insert(inputs.end(), static_cast<std::size_t>(count), current);
  }
  if (!r.AtEnd()) return Fail(error, "the replay has bytes after its last input");
  return true;
}

}  // namespace

std::uint64_t ContentHash(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (char c : bytes) {
    // Without the unsigned cast, bytes from 0x80 up would be sign-extended where char is signed,
    // and the hash would differ between platforms.
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  return h;
}

// Checks nothing itself: a replay with no inputs, level 0 or a finish time of zero is encoded, but
// DecodeReplay refuses it.
std::string EncodeReplay(const Replay& replay) {
  std::string out(kMagic, sizeof kMagic);
  PutFixed(out, kReplayFormatVersion, 2);
  PutFixed(out, replay.determinismVersion, 4);
  PutFixed(out, replay.levelNumber, 2);
  PutFixed(out, replay.carNumber, 2);
  PutFixed(out, replay.courseHash, 8);
  PutFixed(out, replay.carHash, 8);
  PutFixed(out, static_cast<std::uint32_t>(replay.finishMillis), 4);
  PutVarint(out, replay.inputs.size());
  PutVarint(out, replay.events.size());
  std::uint32_t lastStep = 0;
  // Events at steps 100, 100 and 250 are stored as gaps 100, 0 and 150.
  for (const ReplayEvent& e : replay.events) {
    PutVarint(out, e.step - lastStep);  // events are in step order: the gap is never negative
    lastStep = e.step;
    out.push_back(static_cast<char>(static_cast<std::uint8_t>(e.kind) |
                                    (e.betweenFrames ? kBetweenFramesBit : 0)));
  }
  // No length is written for the inputs: the decoder works from the step count and takes all the
  // remaining bytes.
  out += EncodeReplayInputs(replay.inputs);
  return out;
}

std::optional<Replay> DecodeReplay(std::string_view bytes, std::string& error) {
  auto fail = [&](const std::string& why) {
    error = why;
    return std::optional<Replay>();
  };
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    // A recorded session (--record) is easily taken for a replay: it is a script of commands.
    if (bytes.substr(0, 2) == "#!")
      return fail(
          "not a replay of this game: it is a script of commands (as --record writes), which "
          "stuntpark-sim --script plays");
    return fail("not a replay of this game");
  }
  Reader r(bytes.substr(sizeof kMagic));
  std::uint64_t version = 0, determinism = 0, level = 0, car = 0, hash = 0, carHash = 0;
  std::uint64_t millis = 0;
  // Judged before the other fields are read, so an unknown format is reported as such and not as a
  // short header.
  if (!r.Fixed(2, version)) return fail("the replay is cut short in its header");
  if (version != kReplayFormatVersion && version != kReplayRunsFormatVersion)
    return fail("replay format " + std::to_string(version) +
                " is not known to this build (it reads " +
                std::to_string(kReplayRunsFormatVersion) + " to " +
                std::to_string(kReplayFormatVersion) + ")");
  if (!r.Fixed(4, determinism) || !r.Fixed(2, level) || !r.Fixed(2, car) || !r.Fixed(8, hash) ||
      !r.Fixed(8, carHash) || !r.Fixed(4, millis))
    return fail("the replay is cut short in its header");
  Replay replay;
  // Only carried over, not compared with kDeterminismVersion: a replay of another version still
  // decodes here.
  replay.determinismVersion = static_cast<std::uint32_t>(determinism);
  replay.levelNumber = static_cast<std::uint16_t>(level);
  replay.carNumber = static_cast<std::uint16_t>(car);
  replay.courseHash = hash;
  replay.carHash = carHash;
  replay.finishMillis = static_cast<std::int32_t>(static_cast<std::uint32_t>(millis));
  if (replay.levelNumber == 0) return fail("the replay names level 0");
  if (replay.finishMillis <= 0) return fail("the replay's finish time is not a time");

  std::uint64_t steps = 0, eventCount = 0;
  if (!r.Varint(steps) || !r.Varint(eventCount))
    return fail("the replay is cut short in its header");
  // Both input decoders reserve room for this many steps, so the limit also bounds the memory a
  // damaged count can claim.
  if (steps == 0 || steps > kReplayMaxSteps)
    return fail("the replay holds " + std::to_string(steps) + " steps (1 to " +
                std::to_string(kReplayMaxSteps) + " expected)");
  if (eventCount > kReplayMaxEvents)
    return fail("the replay holds " + std::to_string(eventCount) + " events (at most " +
                std::to_string(kReplayMaxEvents) + ")");
  std::uint64_t step = 0;
  for (std::uint64_t i = 0; i < eventCount; ++i) {
    std::uint64_t gap = 0, kind = 0;
    if (!r.Varint(gap) || !r.Fixed(1, kind)) return fail("the replay is cut short in its events");
    const bool betweenFrames = (kind & kBetweenFramesBit) != 0;
    kind &= ~static_cast<std::uint64_t>(kBetweenFramesBit);
    step += gap;
    // The gap is tested on its own because the 64-bit sum can wrap: step 5 plus a gap of 2^64 - 3
    // gives 2, which would pass the second test.
    if (gap > steps || step > steps)
      return fail("a replay event lies after the finish (step " + std::to_string(step) + ")");
    if (kind != static_cast<std::uint64_t>(ReplayEventKind::Revive) &&
        kind != static_cast<std::uint64_t>(ReplayEventKind::Reset))
      return fail("unknown replay event " + std::to_string(kind));
    replay.events.push_back({static_cast<std::uint32_t>(step),
                             static_cast<ReplayEventKind>(static_cast<int>(kind)), betweenFrames});
  }
  if (version == kReplayFormatVersion) {
    // `Rest` does not advance the reader, so finding bytes left over is up to DecodeReplayInputs;
    // DecodeRuns asks the reader itself.
    if (!DecodeReplayInputs(r.Rest(), static_cast<std::size_t>(steps), replay.inputs, error))
      return std::nullopt;
    return replay;
  }
  if (!DecodeRuns(r, steps, replay.inputs, error)) return std::nullopt;
  return replay;
}

}  // namespace sp
