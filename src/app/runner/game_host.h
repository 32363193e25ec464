#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/runner/runner_options.h"
#include "platform/engine/data_folder.h"
#include "platform/engine/engine.h"

namespace sp {

struct Catalogue;

// The game as the platform starts it, for the headless runner and the window build: the content
// catalogue read from the game's data folder (DataDirectory()), the engine with its durable store
// in the store folder (or in a fresh temporary folder removed when the host goes), the device
// clock, the seed, the reachability answer and the simulated ad network set from the options,
// the game's scenes registered and the first scene loaded.
class GameHost {
 public:
  static constexpr Ticks kFrameTicks = kTicksPerSecond / 60;

  // Gives the host, or nullptr with `error` set: one line for a store folder that cannot be
  // written, another copy of the game on the same folder (kAlreadyRunning) or a scene that does
  // not exist; for refused content a first line naming the content folder, then one
  // "file: field: reason" line per refused file. The game never starts on part of its content.
  static std::unique_ptr<GameHost> Create(const RunnerOptions& options, std::string& error);
  // The same with other scenes than the game's (tests of the runner itself); the catalogue is
  // the one given, or none.
  static std::unique_ptr<GameHost> Create(const RunnerOptions& options, std::string& error,
                                          const std::function<void(Engine&)>& registerScenes,
                                          std::shared_ptr<const Catalogue> catalogue = nullptr);
  ~GameHost();
  GameHost(const GameHost&) = delete;
  GameHost& operator=(const GameHost&) = delete;

  Engine& engine() { return *engine_; }
  // The cars and courses this game plays; null for hosts of other scenes.
  [[nodiscard]] const Catalogue* catalogue() const { return catalogue_.get(); }
  [[nodiscard]] const std::shared_ptr<const Catalogue>& sharedCatalogue() const {
    return catalogue_;
  }
  // One frame at 60 frames per second.
  void RunFrame() { engine_->RunFrame(kFrameTicks); }
  // Makes everything the game wrote durable (called before the runner exits, also on errors).
  void Flush();

  void SetOnline(bool online);
  void SetAdsFill(bool fill);
  [[nodiscard]] const std::filesystem::path& dataDir() const { return dataDir_; }
  [[nodiscard]] bool temporaryDataDir() const { return temporary_; }

 private:
  GameHost() = default;
  // Takes the data folder for this host alone; gives an empty text or why it cannot.
  std::string ClaimDataFolder();

  std::filesystem::path dataDir_;
  bool temporary_ = false;
  std::unique_ptr<DataFolderLock> folderLock_;
  std::shared_ptr<const Catalogue> catalogue_;
  std::unique_ptr<Engine> engine_;
};

// Creates `dir` when needed (private to the player) and checks that a file can be written there;
// gives an empty text or the reason it cannot.
std::string CheckWritableFolder(const std::filesystem::path& dir);

}  // namespace sp
