/*
 * Runs PlayerDataFolder::Find under different values of XDG_DATA_HOME and HOME and checks the
 * folder it chooses or the error it gives.
 */
#include "platform/engine/player_data_folder.h"

#include <gtest/gtest.h>

#include "scoped_env.h"

namespace sp {
namespace {

TEST(PlayerDataFolder, FollowsXdgDataHomeThenHomeAndElseSaysWhatToDo) {
  struct Case {
    const char* xdg;  // nullptr: unset
    const char* home;
    const char* expected;  // empty: no folder, an error instead
  };
  // Empty and relative values count as unset. "relative/dir" falls through to HOME, and when HOME
  // is the relative "home/p" nothing is left, so an error is expected.
  const Case cases[] = {
      {"/data/xdg", "/home/p", "/data/xdg/stuntpark"},
      {"/data/xdg", nullptr, "/data/xdg/stuntpark"},
      {nullptr, "/home/p", "/home/p/.local/share/stuntpark"},
      {"", "/home/p", "/home/p/.local/share/stuntpark"},
      {"relative/dir", "/home/p", "/home/p/.local/share/stuntpark"},
      {nullptr, nullptr, ""},
      {"", "", ""},
      {"relative/dir", "home/p", ""},
  };
  for (const Case& c : cases) {
    // Both variables stay set until the end of this pass, so Find() sees the pair together.
    const sp::testing::ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    const sp::testing::ScopedEnv home("HOME", c.home);
    const PlayerDataFolder found = PlayerDataFolder::Find();
    const std::string shown = std::string("XDG_DATA_HOME=") + (c.xdg ? c.xdg : "(unset)") +
                              " HOME=" + (c.home ? c.home : "(unset)");
    EXPECT_EQ(found.path, std::filesystem::path(c.expected)) << shown;
    if (*c.expected != '\0') {
      EXPECT_EQ(found.error, "") << shown;
    } else {
      // The error has to name both variables and the option, so the player can see what to change.
      for (const char* word : {"XDG_DATA_HOME", "HOME", "--data-dir"})
        EXPECT_NE(found.error.find(word), std::string::npos) << shown << ": " << found.error;
    }
  }
}

}  // namespace
}  // namespace sp
