/*
 * Splits a raw script line into words in one pass from left to right, and writes a word back in
 * script form. The first problem ends the pass with error set and the words before it kept, so a
 * caller must test error before using words.
 */
#include "app/runner/script_line.h"

namespace sp {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

ScriptLine SplitScriptLine(int number, std::string_view s) {
  ScriptLine line;
  line.number = number;
  std::string_view raw = s;
  while (!raw.empty() && (raw.back() == '\r' || raw.back() == '\n')) raw.remove_suffix(1);
  line.text = std::string(raw);
  std::size_t i = 0;
  while (i < s.size()) {
    if (IsBlank(s[i])) {
      ++i;
      continue;
    }
    if (s[i] == '#') {
      bool standsAlone = i + 1 >= s.size() || IsBlank(s[i + 1]);
      if (line.words.empty() || standsAlone) break;  // the rest is a comment
    }
    std::string word;
    if (s[i] == '"') {
      ++i;
      bool closed = false;
      while (i < s.size()) {
        char c = s[i++];
        if (c == '\\' && i < s.size() && (s[i] == '"' || s[i] == '\\')) {
          word += s[i++];
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          word += c;
        }
      }
      if (!closed) {
        line.error = "a quoted text is not closed";
        return line;
      }
      if (i < s.size() && !IsBlank(s[i])) {
        line.error = "a quoted text must be followed by a space or the end of the line";
        return line;
      }
    } else {
      while (i < s.size() && !IsBlank(s[i])) {
        if (s[i] == '"') {
          line.error = "a quote inside a word; put the whole text in double quotes";
          return line;
        }
        word += s[i++];
      }
    }
    // A quoted "" arrives here as an empty word and still counts as an argument.
    line.words.push_back(std::move(word));
  }
  return line;
}

std::string QuoteWord(std::string_view word) {
  // A bare "#" after the command word reads as the start of a comment.
  bool plain = !word.empty() && word != "#";
  // A backslash also forces quotes: a\b comes back as "a\\b", which the splitter reads as a\b
  // again.
  for (char c : word)
    if (IsBlank(c) || c == '"' || c == '\\') plain = false;
  if (plain) return std::string(word);
  std::string out = "\"";
  for (char c : word) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace sp
