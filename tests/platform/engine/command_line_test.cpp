/*
 * Checks the command line parser through a small set of options: which spellings fill the
 * variables and which message a bad argument gives. Each case gets a fresh Options, so no value
 * carries over. Parse takes the arguments without the program name and returns an empty text on
 * success.
 */
#include "platform/engine/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sp {
namespace {

// A command line with one flag, one plain value, one checked value and an alias.
struct Options {
  bool fast = false;
  std::string file;
  std::string level;
  CommandLine line;
  Options() {
    line.Flag({"--fast", "-f"}, fast);
    line.Text({"--file", "--input"}, file);
    // An empty result accepts the value; otherwise Parse puts the option's name in front of the
    // text. Both returns need the same type, hence std::string() and not "".
    line.Value({"--level"}, [this](const std::string& v) {
      if (v != "easy" && v != "hard") return "takes easy or hard, not '" + v + "'";
      level = v;
      return std::string();
    });
  }
};

TEST(CommandLine, ReadsEveryNameAndForm) {
  const struct {
    std::vector<std::string> args;
    bool fast;
    const char* file;
    const char* level;
  } cases[] = {
      {{}, false, "", ""},
      {{"--fast"}, true, "", ""},
      {{"-f", "--file", "a.txt"}, true, "a.txt", ""},
      {{"--input", "b.txt", "--level", "hard"}, false, "b.txt", "hard"},
      {{"--file=c=d.txt", "--level=easy"}, false, "c=d.txt", "easy"},
      {{"--file", "-"}, false, "-", ""},
      {{"--file", "a", "--file", "b"}, false, "b", ""},  // the last one counts
  };
  for (const auto& c : cases) {
    Options o;
    const std::string error = o.line.Parse(c.args);
    const std::string shown = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(error, "") << shown;
    EXPECT_EQ(o.fast, c.fast) << shown;
    EXPECT_EQ(o.file, c.file) << shown;
    EXPECT_EQ(o.level, c.level) << shown;
  }
}

TEST(CommandLine, ErrorsNameTheOptionAsTyped) {
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--slow"}, "unknown option '--slow' (see --help)"},
      {{"file.txt"}, "unknown option 'file.txt' (see --help)"},
      {{"--input"}, "--input needs a value (see --help)"},
      {{"--file="}, "--file needs a value (see --help)"},
      {{"--file", ""}, "--file needs a value (see --help)"},
      {{"--fast=1"}, "--fast takes no value (see --help)"},
      {{"--level", "medium"}, "--level takes easy or hard, not 'medium'"},
      {{"--fast", "--level=x", "--slow"}, "--level takes easy or hard, not 'x'"},
  };
  for (const auto& c : cases) EXPECT_EQ(Options().line.Parse(c.args), c.error) << c.args[0];
}

}  // namespace
}  // namespace sp
