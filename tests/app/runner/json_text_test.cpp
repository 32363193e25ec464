#include "app/runner/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace sp {
namespace {

TEST(JsonText, KeepsUtf8AndWritesEveryOtherByteAsHex) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\x97", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\x97"},
      {"fr\xFFob", "fr\\xFFob"},
      {"\x80", "\\x80"},                             // a continuation byte alone
      {"\xC3", "\\xC3"},                             // a character cut at the end
      {"\xC3(", "\\xC3("},                           // ... or by another character
      {"\xC0\xAF", "\\xC0\\xAF"},                    // an overlong '/'
      {"\xE0\x80\xAF", "\\xE0\\x80\\xAF"},           // overlong in three bytes
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // past U+10FFFF
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(ValidUtf8(c.in), c.out) << c.in;
}

TEST(JsonText, JsonLineNeverThrowsAndReadsBack) {
  nlohmann::json j = {{"command", "fr\xFFob 1"}, {"lines", {"ok", "\xFE"}}, {"\xFFkey", 1}};
  std::string line;
  ASSERT_NO_THROW(line = JsonLine(j));
  nlohmann::json back = nlohmann::json::parse(line, nullptr, false);
  ASSERT_FALSE(back.is_discarded()) << line;
  EXPECT_EQ(back["command"], "fr\\xFFob 1");
  EXPECT_EQ(back["lines"][1], "\\xFE");
  EXPECT_EQ(back["\\xFFkey"], 1);
}

}  // namespace
}  // namespace sp
