#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sp {

// One script line split into words. Double quotes group a text with spaces (\" and \\ escape
// inside them). A comment starts at a '#' that opens the line's first word, or at a '#' that
// stands alone or is followed by a space; "#name" in any other place is a target word.
struct ScriptLine {
  int number = 0;
  std::string text;  // the line as written, without its end-of-line characters
  std::vector<std::string> words;
  std::string error;  // set when the line cannot be read (an unterminated quote ...)
  [[nodiscard]] bool empty() const { return words.empty() && error.empty(); }
};

ScriptLine SplitScriptLine(int number, std::string_view text);

// Puts a word back in the form a script would write it (quoted when needed), for messages.
std::string QuoteWord(std::string_view word);

}  // namespace sp
