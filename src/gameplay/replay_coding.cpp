#include "gameplay/replay_coding.h"

#include <array>
#include <cstdint>

namespace sp {
namespace {

// ---- the binary arithmetic coder ----
// A probability is the chance of a 0 in 2048ths; it moves a 32nd of the way toward each bit
// coded with it. Integers only, so every build codes and decodes the same bytes.
using Prob = std::uint16_t;
constexpr int kProbBits = 11;
constexpr Prob kHalf = 1 << (kProbBits - 1);
constexpr int kAdapt = 5;
constexpr std::uint32_t kTop = 1u << 24;

class BitWriter {
 public:
  bool Bit(Prob& p, bool bit) {
    const std::uint32_t bound = (range_ >> kProbBits) * p;
    if (!bit) {
      range_ = bound;
      p = static_cast<Prob>(p + (((1u << kProbBits) - p) >> kAdapt));
    } else {
      low_ += bound;
      range_ -= bound;
      p = static_cast<Prob>(p - (p >> kAdapt));
    }
    while (range_ < kTop) {
      range_ <<= 8;
      ShiftLow();
    }
    return bit;
  }
  std::string Finish() {
    for (int i = 0; i < 5; ++i) ShiftLow();
    return std::move(out_);
  }

 private:
  // Bytes leave once no carry can reach them; a run of 0xff waits for the carry's verdict.
  void ShiftLow() {
    if (low_ < 0xff000000u || low_ >= (1ull << 32)) {
      const auto carry = static_cast<std::uint8_t>(low_ >> 32);
      std::uint8_t byte = cache_;
      for (; pending_ > 0; --pending_) {
        // The coder's first byte is always 0 (low starts below 2^32 - range): it is not kept.
        if (started_) out_.push_back(static_cast<char>(static_cast<std::uint8_t>(byte + carry)));
        started_ = true;
        byte = 0xff;
      }
      cache_ = static_cast<std::uint8_t>(low_ >> 24);
    }
    ++pending_;
    low_ = (low_ & 0x00ffffffu) << 8;
  }
  std::uint64_t low_ = 0;
  std::uint32_t range_ = 0xffffffffu;
  std::uint8_t cache_ = 0;
  std::uint64_t pending_ = 1;
  bool started_ = false;
  std::string out_;
};

class BitReader {
 public:
  explicit BitReader(std::string_view bytes) : bytes_(bytes) {
    for (int i = 0; i < 4; ++i) code_ = (code_ << 8) | Next();
  }
  // The bit told; `bit` is what the writer was given and is not looked at.
  bool Bit(Prob& p, bool /*bit*/) {
    const std::uint32_t bound = (range_ >> kProbBits) * p;
    bool bit = false;
    if (code_ < bound) {
      range_ = bound;
      p = static_cast<Prob>(p + (((1u << kProbBits) - p) >> kAdapt));
    } else {
      code_ -= bound;
      range_ -= bound;
      p = static_cast<Prob>(p - (p >> kAdapt));
      bit = true;
    }
    while (range_ < kTop) {
      range_ <<= 8;
      code_ = (code_ << 8) | Next();
    }
    return bit;
  }
  // Read past the last byte: the inputs are cut short.
  [[nodiscard]] bool overrun() const { return at_ > bytes_.size(); }
  // Bytes left that the inputs do not need.
  [[nodiscard]] bool leftOver() const { return at_ < bytes_.size(); }
  // The coder's state is that of a writer's end (the last bytes were not changed).
  [[nodiscard]] bool ended() const { return code_ == 0; }

 private:
  std::uint32_t Next() {
    const std::size_t at = at_++;
    return at < bytes_.size() ? static_cast<unsigned char>(bytes_[at]) : 0u;
  }
  std::string_view bytes_;
  std::size_t at_ = 0;
  std::uint32_t range_ = 0xffffffffu;
  std::uint32_t code_ = 0;
};

// ---- what is learnt of each field ----
constexpr int kSizeBits = 8;  // changes of up to 255

struct FieldModel {
  // Did the field change in this step: by its changes in the two steps before, and whether the
  // field coded before it in this step changed (throttle and brake swap together).
  std::array<Prob, 8> changed;
  // Back to the value it had before its last change (a key let go and pressed again).
  std::array<Prob, 2> back;
  // The change's direction, by the direction of the one before.
  std::array<Prob, 2> down;
  // The change's size: its number of binary digits in unary, then the digits below the top one.
  std::array<Prob, kSizeBits> wider;
  std::array<std::array<Prob, kSizeBits>, kSizeBits> digit;

  int value = 0, before = 0;  // now, and before the last change
  unsigned history = 0;       // changed in the last two steps (bit 0 the last)
  bool lastBack = false, lastDown = false;

  FieldModel() {
    changed.fill(kHalf);
    back.fill(kHalf);
    down.fill(kHalf);
    wider.fill(kHalf);
    for (auto& d : digit) d.fill(kHalf);
  }
};

int Width(unsigned v) {
  int n = 0;
  while ((v >> (n + 1)) != 0) ++n;
  return n;
}

// Codes one field's value in one step: given in `value` to a writer, told by a reader. False when
// a reader is told a value the field cannot have.
template <class Coder>
bool CodeField(Coder& c, FieldModel& m, int& value, int lowest, int highest, bool otherChanged) {
  const bool changed =
      c.Bit(m.changed[(m.history & 3u) | (otherChanged ? 4u : 0u)], value != m.value);
  m.history = (m.history << 1) | (changed ? 1u : 0u);
  if (!changed) {
    value = m.value;
    return true;
  }
  const bool back = c.Bit(m.back[m.lastBack ? 1 : 0], value == m.before);
  m.lastBack = back;
  int next = m.before;
  if (back) {
    if (m.before == m.value) return false;  // no earlier value to return to
  } else {
    const int delta = value - m.value;
    const bool down = c.Bit(m.down[m.lastDown ? 1 : 0], delta < 0);
    m.lastDown = down;
    const auto size = static_cast<unsigned>(delta < 0 ? -delta : delta);
    const int width = Width(size);
    int n = 0;
    while (n < kSizeBits - 1 && c.Bit(m.wider[static_cast<std::size_t>(n)], n < width)) ++n;
    int magnitude = 1;
    for (int b = n - 1; b >= 0; --b)
      magnitude = (magnitude << 1) |
                  (c.Bit(m.digit[static_cast<std::size_t>(n)][static_cast<std::size_t>(b)],
                         ((size >> b) & 1u) != 0)
                       ? 1
                       : 0);
    next = down ? m.value - magnitude : m.value + magnitude;
    if (next < lowest || next > highest) return false;
  }
  m.before = m.value;
  m.value = next;
  value = next;
  return true;
}

struct Fields {
  int throttle = 0, brake = 0, steer = 0, buttons = 0;
};

struct StepModel {
  FieldModel throttle, brake, steer, buttons;

  template <class Coder>
  bool Code(Coder& c, Fields& f) {
    if (!CodeField(c, throttle, f.throttle, 0, 255, false)) return false;
    if (!CodeField(c, brake, f.brake, 0, 255, (throttle.history & 1u) != 0)) return false;
    if (!CodeField(c, steer, f.steer, -127, 127, (brake.history & 1u) != 0)) return false;
    return CodeField(c, buttons, f.buttons, 0, 3, (steer.history & 1u) != 0);
  }
};

constexpr int kHandbrake = 1, kReverse = 2;

// After the last step: sixteen bits at even odds. Inputs read with another number of steps than
// they were written with, or damaged, end in other bits (but for one time in 65536).
constexpr unsigned kEndMark = 0xa5c3;

template <class Coder>
unsigned CodeEndMark(Coder& c) {
  unsigned mark = 0;
  for (int b = 15; b >= 0; --b) {
    Prob even = kHalf;
    mark = (mark << 1) | (c.Bit(even, ((kEndMark >> b) & 1u) != 0) ? 1u : 0u);
  }
  return mark;
}

}  // namespace

std::string EncodeReplayInputs(const std::vector<ReplayInput>& inputs) {
  BitWriter writer;
  StepModel model;
  for (const ReplayInput& in : inputs) {
    Fields f{in.throttle, in.brake, in.steer,
             (in.handbrake ? kHandbrake : 0) | (in.reverse ? kReverse : 0)};
    model.Code(writer, f);
  }
  CodeEndMark(writer);
  return writer.Finish();
}

bool DecodeReplayInputs(std::string_view bytes, std::size_t steps, std::vector<ReplayInput>& inputs,
                        std::string& error) {
  BitReader reader(bytes);
  StepModel model;
  inputs.clear();
  inputs.reserve(steps);
  for (std::size_t i = 0; i < steps; ++i) {
    Fields f;
    if (!model.Code(reader, f)) {
      error =
          "the replay's inputs are damaged (step " + std::to_string(i + 1) + " reads out of range)";
      return false;
    }
    if (reader.overrun()) {
      error = "the replay is cut short in its inputs (after " + std::to_string(i) + " of " +
              std::to_string(steps) + " steps)";
      return false;
    }
    ReplayInput in;
    in.throttle = static_cast<std::uint8_t>(f.throttle);
    in.brake = static_cast<std::uint8_t>(f.brake);
    in.steer = static_cast<std::int8_t>(f.steer);
    in.handbrake = (f.buttons & kHandbrake) != 0;
    in.reverse = (f.buttons & kReverse) != 0;
    inputs.push_back(in);
  }
  const unsigned mark = CodeEndMark(reader);
  if (reader.overrun()) {
    error = "the replay is cut short in its inputs";
    return false;
  }
  if (mark == kEndMark && reader.ended() && reader.leftOver()) {
    error = "the replay has bytes after its last input";
    return false;
  }
  if (mark != kEndMark || !reader.ended() || reader.leftOver()) {
    error =
        "the replay's inputs are damaged (or do not hold its " + std::to_string(steps) + " steps)";
    return false;
  }
  return true;
}

}  // namespace sp
