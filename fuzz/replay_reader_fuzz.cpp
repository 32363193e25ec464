// Any bytes as a replay file, of either format (runs of equal steps, or arithmetic-coded inputs):
// the reader refuses them with one line or gives a replay, never a fault, and whatever it accepts
// is written again (in the current format) and read back as the same replay.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "gameplay/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  const std::optional<sp::Replay> replay = sp::DecodeReplay(bytes, error);
  if (!replay) {
    if (error.empty() || error.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  std::string again;
  const std::optional<sp::Replay> back = sp::DecodeReplay(sp::EncodeReplay(*replay), again);
  if (!back || !(*back == *replay)) std::abort();
  return 0;
}
