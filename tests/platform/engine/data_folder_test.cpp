/*
 * Exercises PrepareDataFolder, DataFolderLock and OpenDataFile on a real directory tree. The
 * fixture makes a fresh folder under the system's temporary directory for each test, removes it
 * with its contents afterwards, and fixes the umask in between, so the modes checked do not depend
 * on the shell that started the tests. Success shows as an empty message, a non-null lock or a
 * descriptor of zero or more; a refusal is recognised by a piece of its message.
 */
#include "platform/engine/data_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/under_node.h"

namespace sp {
namespace {

namespace fs = std::filesystem;

// Permission bits without the file type. stat follows links, so a link would show its target's
// mode.
unsigned Mode(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "data-folder-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern has to be a writable string and holds the real
    // name afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // The usual umask, under which a plain mkdir makes folders everyone can read.
    oldMask_ = ::umask(022);
  }
  void TearDown() override {
    ::umask(oldMask_);
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path root_;
  mode_t oldMask_ = 0;
};

TEST_F(DataFolderTest, TheFolderAndEveryFolderMadeOnTheWayArePrivate) {
  const fs::path home = root_ / "home";
  // Made beforehand and set to 0755 outright, so a change to it would show that PrepareDataFolder
  // touched a folder it had not created.
  fs::create_directory(home);
  ::chmod(home.c_str(), 0755);
  const fs::path dir = home / ".local" / "share" / "stuntpark";
  ASSERT_EQ(PrepareDataFolder(dir), "");
  for (const fs::path& made : {home / ".local", home / ".local" / "share", dir}) {
    EXPECT_EQ(Mode(made), 0700u) << made;
  }
  EXPECT_EQ(Mode(home), 0755u) << "a folder that was there is left as its owner set it";
  EXPECT_EQ(PrepareDataFolder(dir), "") << "a second start finds it ready";
}

TEST_F(DataFolderTest, RefusesWhatIsNotAFolderAndFollowsOnlyThePlayersOwnLinks) {
  std::ofstream(root_ / "file") << "x";
  EXPECT_NE(PrepareDataFolder(root_ / "file").find("is not a folder"), std::string::npos);
  EXPECT_NE(PrepareDataFolder(root_ / "file" / "sub").find("cannot"), std::string::npos);

  fs::create_directory(root_ / "real");
  fs::create_directory_symlink(root_ / "real", root_ / "mine");
  EXPECT_EQ(PrepareDataFolder(root_ / "mine"), "") << "the player's own link is followed";

  fs::create_directory_symlink(root_ / "real", root_ / "theirs");
  // Placed after the checks that work for any user, because the skip returns from the test here.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
  SP_SKIP_UNDER_NODE("its links are checked as the user node runs as");
  // lchown changes the link itself; chown would follow it and change the owner of "real" instead.
  ASSERT_EQ(::lchown((root_ / "theirs").c_str(), 65534, 65534), 0);
  const std::string why = PrepareDataFolder(root_ / "theirs");
  EXPECT_NE(why.find("is a link owned by another user"), std::string::npos) << why;
}

TEST_F(DataFolderTest, OneCopyOfTheGameHoldsTheFolderUntilItEnds) {
  SP_SKIP_UNDER_NODE("file locks are not shared between programs there, and it forks");
  std::string error;
  auto first = DataFolderLock::Acquire(root_, error);
  ASSERT_NE(first, nullptr) << error;
  EXPECT_EQ(DataFolderLock::Acquire(root_, error), nullptr);
  EXPECT_EQ(error, kAlreadyRunning);
  first.reset();
  EXPECT_NE(DataFolderLock::Acquire(root_, error), nullptr) << error;

  // A copy that is killed lets the folder go with it.
  int ready[2];
  // The pipe tells the parent that the child has tried for the lock. Without that wait the parent
  // could acquire the folder first.
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string childError;
    auto held = DataFolderLock::Acquire(root_, childError);
    const char ok = held != nullptr ? 'y' : 'n';
    if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
    // Stays alive holding the lock until SIGKILL, so no destructor runs and only the end of the
    // process can free the folder.
    for (;;) ::pause();
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  EXPECT_EQ(ok, 'y');
  EXPECT_EQ(DataFolderLock::Acquire(root_, error), nullptr);
  EXPECT_EQ(error, kAlreadyRunning);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  // waitpid has returned by now, so the child is gone before this attempt.
  EXPECT_NE(DataFolderLock::Acquire(root_, error), nullptr) << error;
}

TEST_F(DataFolderTest, FilesAreNeverOpenedThroughALink) {
  const fs::path target = root_ / "someone-elses-file";
  std::ofstream(target) << "precious";
  const fs::path link = root_ / "analytics1.jsonl";
  fs::create_symlink(target, link);
  // O_TRUNC would empty the target if the link were followed, which the check of its contents
  // below would catch.
  EXPECT_EQ(OpenDataFile(link, O_WRONLY | O_CREAT | O_TRUNC), -1);
  EXPECT_EQ(errno, ELOOP);
  EXPECT_EQ(ReadAll(target), "precious");
  EXPECT_NE(DataFileError("cannot open", link, ELOOP).find(link.string() + " is a link"),
            std::string::npos);

  const int fd = OpenDataFile(root_ / "plain", O_WRONLY | O_CREAT | O_TRUNC);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(Mode(root_ / "plain"), 0600u);
}

}  // namespace
}  // namespace sp
