#include "platform/engine/data_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/engine/sqlite_store_files.h"

namespace sp {

namespace fs = std::filesystem;

namespace {

// Makes one missing folder private to the player; an existing one is left as its owner set it.
std::string MakeFolder(const fs::path& dir) {
  if (::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) return {};
  return "cannot create the folder " + dir.string() + ": " + std::strerror(errno);
}

}  // namespace

std::string PrepareDataFolder(const fs::path& dir) {
  if (dir.empty()) return "no data folder given";
  // Every missing folder on the way (.local/share for a new player) is made private too: mkdir
  // with the default mode would leave them readable by everyone.
  fs::path partial;
  for (const fs::path& part : dir.parent_path()) {
    partial /= part;
    struct stat st {};
    if (::stat(partial.c_str(), &st) == 0) continue;
    if (std::string why = MakeFolder(partial); !why.empty()) return why;
  }
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) {
    if (errno != ENOENT)
      return "cannot reach the data folder " + dir.string() + ": " + std::strerror(errno);
    if (std::string why = MakeFolder(dir); !why.empty()) return why;
    if (::lstat(dir.c_str(), &st) != 0)
      return "cannot reach the data folder " + dir.string() + ": " + std::strerror(errno);
  }
  if (S_ISLNK(st.st_mode)) {
    // A player may keep the data elsewhere through a link of their own; a link someone else
    // owns would send the player's files (or root's) wherever that user wants.
    if (st.st_uid != ::geteuid())
      return "the data folder " + dir.string() +
             " is a link owned by another user; it is not followed";
    if (::stat(dir.c_str(), &st) != 0)
      return "the data folder " + dir.string() + " is a link to nothing (" + std::strerror(errno) +
             ")";
  }
  if (!S_ISDIR(st.st_mode)) return "the data folder " + dir.string() + " is not a folder";
  return {};
}

std::unique_ptr<DataFolderLock> DataFolderLock::Acquire(const fs::path& dir, std::string& error) {
  // The lock is on the folder itself: no extra file, and it goes with the process however that
  // ends, so a crash never leaves the folder held.
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open the data folder " + dir.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    error = err == EWOULDBLOCK
                ? std::string(kAlreadyRunning)
                : "cannot lock the data folder " + dir.string() + ": " + std::strerror(err);
    return nullptr;
  }
  return std::unique_ptr<DataFolderLock>(new DataFolderLock(fd));
}

DataFolderLock::~DataFolderLock() { ::close(fd_); }

int OpenDataFile(const fs::path& path, int flags, mode_t mode) {
  return ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

std::string DataFileError(const std::string& what, const fs::path& path, int err) {
  if (err == ELOOP)
    return path.string() + " is a link; files of the data folder are never reached through links";
  return what + " " + path.string() + ": " + std::strerror(err);
}

std::string WriteDataFileAtomically(const fs::path& path, const std::string& bytes) {
  const fs::path temp = store::WithSuffix(path, ".tmp");
  const int fd = OpenDataFile(temp, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return DataFileError("cannot write", temp, errno);
  auto fail = [&](const char* what, const fs::path& name, int err) {
    ::close(fd);
    ::unlink(temp.c_str());
    return DataFileError(what, name, err);
  };
  // A file left by an earlier copy of the game may carry other permissions.
  if (::fchmod(fd, 0600) != 0) return fail("cannot write", temp, errno);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("cannot write", temp, n < 0 ? errno : EIO);
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return fail("cannot sync", temp, errno);
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return DataFileError("cannot write", temp, err);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return DataFileError("cannot replace", path, err);
  }
  store::FsyncDir(path.has_parent_path() ? path.parent_path() : fs::path("."));
  return {};
}

std::optional<std::string> ReadDataFile(const fs::path& path, std::size_t maxBytes,
                                        std::string& error) {
  const int fd = OpenDataFile(path, O_RDONLY);
  if (fd < 0) {
    error = DataFileError("cannot read", path, errno);
    return std::nullopt;
  }
  std::string bytes;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = DataFileError("cannot read", path, errno);
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > maxBytes) {
      error = path.string() + " is larger than " + std::to_string(maxBytes) + " bytes";
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  return bytes;
}

std::optional<fs::path> MoveDataFileAside(const fs::path& path, const fs::path& prefix,
                                          std::string& error) {
  fs::path aside;
  if (const int err = store::MoveAside(path, prefix, aside); err != 0) {
    error = DataFileError("cannot move aside", path, err);
    return std::nullopt;
  }
  store::FsyncDir(path.has_parent_path() ? path.parent_path() : fs::path("."));
  return aside;
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace sp
