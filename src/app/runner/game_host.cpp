/*
 * Sets up a game engine on a data folder of its own and takes it down again. Creation goes in a
 * fixed order: choose or make the folder, lock it, open the store in it, apply the options,
 * register the scenes, load the first one. A step that fails fills the error text and returns
 * null, and the destructor then cleans up whatever the half-built host already holds. Teardown
 * runs the other way: engine, lock, then the folder if it was a temporary one.
 */
#include "app/runner/game_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "content/course_loader.h"
#include "content/scenes.h"
#include "platform/ads/ad_network.h"
#include "platform/engine/data_folder.h"
#include "platform/engine/log.h"
#include "platform/engine/sqlite_prefs_backend.h"
#include "platform/notify/notification_service.h"

namespace sp {

std::string CheckWritableFolder(const std::filesystem::path& dir) {
  if (std::string why = PrepareDataFolder(dir); !why.empty()) return why;
  // The probe never follows a link left at its name: through one, O_TRUNC would empty whatever
  // file the link points at.
  const std::filesystem::path probe = dir / ".stuntpark-sim-write-check";
  const int fd = OpenDataFile(probe, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) {
    const int err = errno;
    if (err == ELOOP) return DataFileError("", probe, err);
    return "cannot write in the data folder " + dir.string() + ": " + std::strerror(err);
  }
  const bool written = ::write(fd, "ok", 2) == 2;
  // Kept before close and unlink, since either call may overwrite errno and the message below
  // would then give the wrong reason.
  const int err = errno;
  ::close(fd);
  ::unlink(probe.c_str());
  if (!written)
    return "cannot write in the data folder " + dir.string() + ": " + std::strerror(err);
  return {};
}

std::string GameHost::ClaimDataFolder() {
  std::string error;
  folderLock_ = DataFolderLock::Acquire(dataDir_, error);
  return error;
}

std::unique_ptr<GameHost> GameHost::Create(const RunnerOptions& options, std::string& error) {
  return Create(options, error, RegisterGameScenes);
}

std::unique_ptr<GameHost> GameHost::Create(const RunnerOptions& options, std::string& error,
                                           const std::function<void(Engine&)>& registerScenes) {
  // Without its courses the game cannot be played: say so before any store is touched.
  if (error = MissingDataError(); !error.empty()) return nullptr;
  // The constructor is private, so std::make_unique cannot reach it.
  std::unique_ptr<GameHost> host(new GameHost());
  if (options.dataDir.empty()) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "stuntpark-sim-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so pattern holds the real folder name
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
      error = "cannot make a temporary data folder in " + base.string();
      return nullptr;
    }
    host->dataDir_ = pattern;
    // Set only once the folder exists: the destructor deletes dataDir_ when this is true, and a
    // folder named in the options must survive the host.
    host->temporary_ = true;
  } else {
    host->dataDir_ = options.dataDir;
    if (std::string why = CheckWritableFolder(host->dataDir_); !why.empty()) {
      error = why;
      return nullptr;
    }
  }

  // The lock comes before the store is opened, so a host that is refused the folder never opens
  // the database in it.
  if (std::string why = host->ClaimDataFolder(); !why.empty()) {
    error = why;
    return nullptr;
  }

  Engine::Options engineOptions;
  engineOptions.prefsBackend = std::make_unique<SqlitePrefsBackend>(host->dataDir_);
  host->engine_ = std::make_unique<Engine>(std::move(engineOptions));
  Engine& e = *host->engine_;
  e.dataDirectory = host->dataDir_.string();
  e.deviceClock = DeviceClock::Manual(options.clock);
  e.seed = options.seed;
  host->SetOnline(options.online);
  AdNetwork& ads = AdNetwork::Of(e);
  if (options.adCapSeconds) ads.settings.interstitialCapSeconds = *options.adCapSeconds;
  host->SetAdsFill(options.adsFill);
  // A headless run never pops up notifications on the desktop it happens to run on.
  NotificationService::Of(e).desktopDelivery = false;
  // Registered before the load, which looks scenes up by index; the clock, seed and network
  // settings are already in place when the first scene starts.
  registerScenes(e);
  e.LoadSceneNow(options.scene);
  if (e.activeSceneIndex() != options.scene) {
    error = "there is no scene " + std::to_string(options.scene) +
            " (0 splash, 1 MainMenu and 2 CarParking exist)";
    return nullptr;
  }
  return host;
}

GameHost::~GameHost() {
  engine_.reset();  // flushes the store and stops its writer before the folder may go
  folderLock_.reset();
  if (temporary_) {
    // With an error code, a file that cannot be removed does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
  }
}

void GameHost::Flush() { engine_->prefs().Flush(); }

void GameHost::SetOnline(bool online) {
  engine_->reachability = online ? NetworkReachability::ReachableViaLocalAreaNetwork
                                 : NetworkReachability::NotReachable;
}

void GameHost::SetAdsFill(bool fill) {
  AdNetwork::Of(*engine_).settings.fill =
      fill ? AdNetworkSettings::Fill::Always : AdNetworkSettings::Fill::Never;
}

}  // namespace sp
