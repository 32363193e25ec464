// Any bytes as the store file on disk: opening keeps the game running (the damaged file is moved
// aside), and the store it opens takes a write and reads it back.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/engine/log.h"
#include "platform/engine/sqlite_prefs_backend.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path dir = fs::temp_directory_path() /
                              ("stuntpark-store-fuzz-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    std::ofstream out(dir / "prefs.db", std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  {
    sp::SqlitePrefsBackend store(dir);
    store.Load();
    store.Commit({sp::PrefsChange{"Coins", sp::PrefsValue{std::int32_t{1000}}}});
    store.Flush();
    const sp::PrefsMap after = store.Load();
    auto it = after.find("Coins");
    if (it == after.end()) std::abort();
  }
  sp::Log::Clear();
  fs::remove_all(dir);
  return 0;
}
