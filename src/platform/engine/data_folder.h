#pragma once

// What the game does in its data folder, whichever program runs it: the folder is private to the
// player, only one copy of the game uses it at a time, and no file in it is reached through a
// link that someone else may have put there.

#include <sys/types.h>

#include <filesystem>
#include <memory>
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

// A file size limit then makes writes fail (EFBIG), which the store and the analytics log handle
// like a full disk, instead of killing the process.
void IgnoreFileSizeSignal();

}  // namespace sp
