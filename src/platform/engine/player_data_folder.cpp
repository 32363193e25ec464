/*
 * Tries the two environment variables in order of preference and returns either a folder path or
 * an error text, without touching the disk.
 */
#include "platform/engine/player_data_folder.h"

#include <cstdlib>

namespace sp {
namespace {

// The variable's value when it names an absolute folder, else empty.
std::filesystem::path AbsoluteFolder(const char* name) {
  const char* value = std::getenv(name);
  // The null test must come first; an empty value also fails here, because its first character is
  // the terminator.
  if (value == nullptr || *value != '/') return {};
  return value;
}

}  // namespace

PlayerDataFolder PlayerDataFolder::Find() {
  if (std::filesystem::path xdg = AbsoluteFolder("XDG_DATA_HOME"); !xdg.empty())
    return {xdg / "stuntpark", {}};
  if (std::filesystem::path home = AbsoluteFolder("HOME"); !home.empty())
    return {home / ".local" / "share" / "stuntpark", {}};
  return {{},
          "no folder for the progress store: neither XDG_DATA_HOME nor HOME names an absolute "
          "folder; set one of them or pass --data-dir DIR"};
}

}  // namespace sp
