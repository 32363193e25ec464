/*
 * Checks how a script line is split into words, and that QuoteWord writes a word so that
 * SplitScriptLine reads it back as one. A '#' that starts a line opens a comment whatever follows
 * it; further on it does so only when it stands alone, which leaves #PlayButton usable as a
 * target.
 */
#include "app/runner/script_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sp {
namespace {

struct SplitCase {
  const char* text;
  std::vector<std::string> words;
  // Set for a line that must be refused; its `words` are then not compared.
  bool bad = false;
};

TEST(ScriptLine, SplitsWordsQuotesAndComments) {
  const SplitCase cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"# a comment line", {}},
      {"#! options: --clock 2026-01-01T00:00:00+00:00", {}},
      {"  #indented comment", {}},
      {"wait 1.5", {"wait", "1.5"}},
      {"wait 2   # let the fade run", {"wait", "2"}},
      {"wait 2 #", {"wait", "2"}},
      {"tap #PlayButton", {"tap", "#PlayButton"}},
      {"tap /Canvas/Menu/Play", {"tap", "/Canvas/Menu/Play"}},
      {"expect text #Coins \"1 000 coins\"", {"expect", "text", "#Coins", "1 000 coins"}},
      {"expect text X \"\"", {"expect", "text", "X", ""}},
      {"expect log \"say \\\"hi\\\" \\\\ back\"", {"expect", "log", "say \"hi\" \\ back"}},
      {"expect log \"# not a comment\"", {"expect", "log", "# not a comment"}},
      {"frames 3\r", {"frames", "3"}},
      {"expect log \"open", {}, true},
      {"expect log \"a\"b", {}, true},
      {"expect log a\"b\"", {}, true},
  };
  for (const SplitCase& c : cases) {
    ScriptLine line = SplitScriptLine(7, c.text);
    EXPECT_EQ(line.number, 7);
    if (c.bad) {
      EXPECT_FALSE(line.error.empty()) << c.text;
      continue;
    }
    EXPECT_TRUE(line.error.empty()) << c.text << ": " << line.error;
    EXPECT_EQ(line.words, c.words) << c.text;
  }
}

// Includes the words that would be lost or split if written bare: the empty one, a lone '#', and
// one with a space.
TEST(ScriptLine, QuoteWordRoundTripsThroughSplit) {
  for (std::string word :
       {"plain", "two words", "say \"hi\"", "back\\slash", "", "#", "#name", "a#b"}) {
    ScriptLine line = SplitScriptLine(1, "print " + QuoteWord(word));
    ASSERT_TRUE(line.error.empty()) << word;
    ASSERT_EQ(line.words.size(), 2u) << word;
    EXPECT_EQ(line.words[1], word);
  }
}

}  // namespace
}  // namespace sp
