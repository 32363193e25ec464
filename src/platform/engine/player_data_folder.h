#pragma once

#include <filesystem>
#include <string>

namespace sp {

// Where the player's progress is kept when no folder is given on the command line:
// $XDG_DATA_HOME/stuntpark, else $HOME/.local/share/stuntpark (a relative value counts as unset,
// as the desktop's base-folder rules say). With neither, there is no folder to guess: `error`
// says to set one or to pass --data-dir, and `path` is empty. Only the path is worked out here;
// creating and locking the folder is the store's business.
struct PlayerDataFolder {
  std::filesystem::path path;
  std::string error;

  [[nodiscard]] static PlayerDataFolder Find();
};

}  // namespace sp
