#pragma once

// What the game does in its data folder, whichever program runs it: the folder is private to the
// player, only one copy of the game uses it at a time, and no file in it is reached through a
// link that someone else may have put there.

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace sp {

// The line both programs show when another copy of the game holds the data folder.
inline constexpr const char* kAlreadyRunning = "stuntpark is already running";

// Creates `dir` and every missing folder on the way to it, each private to the player (0700).
// Refuses a data folder that is a link owned by another user, or that is not a folder. Gives an
// empty text, or one line saying why.
std::string PrepareDataFolder(const std::filesystem::path& dir);

// Holds the data folder for this copy of the game until it goes. Two copies on one folder would
// lose each other's updates and leave a store that contradicts itself.
class DataFolderLock {
 public:
  // Nullptr with `error` set (kAlreadyRunning when another copy holds the folder).
  static std::unique_ptr<DataFolderLock> Acquire(const std::filesystem::path& dir,
                                                 std::string& error);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

 private:
  explicit DataFolderLock(int fd) : fd_(fd) {}
  int fd_;
};

// Opens a file of the data folder with open(2) flags, never following a link at its name (a link
// fails with ELOOP). Close-on-exec. Gives the descriptor or -1 with errno set.
int OpenDataFile(const std::filesystem::path& path, int flags, mode_t mode = 0600);

// "<path> is a link; files of the data folder are never reached through links" for an ELOOP
// from OpenDataFile, else "<what> <path>: <reason>".
std::string DataFileError(const std::string& what, const std::filesystem::path& path, int err);

// Writes `bytes` as the file at `path`, private to the player (0600), so that a crash at any
// moment leaves the old file or the new one, never part of one: a temporary file beside it,
// synced, renamed over it, and the folder synced. Gives an empty text or one line saying why not
// (the old file is then untouched).
std::string WriteDataFileAtomically(const std::filesystem::path& path, const std::string& bytes);

// The whole file at `path` (never through a link), or nullopt with `error` set to one line; a
// file larger than `maxBytes` is refused unread.
std::optional<std::string> ReadDataFile(const std::filesystem::path& path, std::size_t maxBytes,
                                        std::string& error);

// Renames the file at `path` to `prefix` + a local timestamp, never over an existing file, as the
// store keeps a damaged copy; gives the new name or nullopt with `error` set.
std::optional<std::filesystem::path> MoveDataFileAside(const std::filesystem::path& path,
                                                       const std::filesystem::path& prefix,
                                                       std::string& error);

// A file size limit then makes writes fail (EFBIG), which the store and the analytics log handle
// like a full disk, instead of killing the process.
void IgnoreFileSizeSignal();

}  // namespace sp
