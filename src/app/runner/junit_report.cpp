/*
 * Turns the results of one script run into a JUnit XML document held in a single string. JunitXml
 * makes two passes over the results: the first counts failures and errors, because those totals
 * stand in the opening testsuite tag, and the second writes one testcase element per result.
 * XmlText is the one gate for text that comes from outside, and it relies on ValidUtf8 to clean
 * the bytes first.
 */
#include "app/runner/junit_report.h"

#include <cstdio>

#include "app/runner/json_text.h"

namespace sp {

std::string XmlText(const std::string& text) {
  // Cleaning comes first so the loop can go byte by byte: a stray 0xFF has already become the four
  // plain characters \xFF, and the bytes of a longer character pass through the default case
  // unchanged.
  const std::string valid = ValidUtf8(text);
  std::string out;
  out.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(valid[i]);
    // U+FFFE and U+FFFF are not characters XML allows either.
    if (c == 0xEF && i + 2 < valid.size() && valid[i + 1] == '\xBF' &&
        (valid[i + 2] == '\xBE' || valid[i + 2] == '\xBF')) {
      out += valid[i + 2] == '\xBE' ? "\\uFFFE" : "\\uFFFF";
      // Together with the loop's own ++i this steps over the three bytes of the character.
      i += 2;
      continue;
    }
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        // Tab, newline and carriage return are the control characters XML 1.0 allows. Another one,
        // such as byte 0x01, comes out as \x01: four characters plus the terminating zero fill hex
        // exactly.
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(c));
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

std::string JunitXml(const std::string& suite, const std::vector<ScriptRunner::Result>& results) {
  int failures = 0, errors = 0;
  for (const auto& r : results) {
    // The error text is tested first, so a result that has one is not counted as a failure as
    // well.
    if (!r.error.empty())
      ++errors;
    else if (!r.ok)
      ++failures;
  }
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const std::string name = XmlText(suite);
  s += "<testsuites>\n<testsuite name=\"" + name + "\" tests=\"" + std::to_string(results.size()) +
       "\" failures=\"" + std::to_string(failures) + "\" errors=\"" + std::to_string(errors) +
       "\">\n";
  for (const auto& r : results) {
    std::string title =
        r.line > 0 ? "line " + std::to_string(r.line) + ": " + r.command : std::string("the run");
    s += "  <testcase classname=\"" + name + "\" name=\"" + XmlText(title) + "\"";
    if (r.ok) {
      s += "/>\n";
      continue;
    }
    s += ">\n";
    if (!r.error.empty()) {
      s += "    <error message=\"" + XmlText(r.error) + "\">" +
           XmlText((r.line > 0 ? "cannot run '" + r.command + "': " : std::string()) + r.error) +
           "</error>\n";
    } else {
      // The newline survives XmlText, so expected and found stand on separate lines in the
      // element's body.
      std::string detail = "expected: " + r.expected + "\nfound:    " + r.found;
      s += "    <failure message=\"" + XmlText("expected " + r.expected) + "\">" + XmlText(detail) +
           "</failure>\n";
    }
    s += "  </testcase>\n";
  }
  s += "</testsuite>\n</testsuites>\n";
  return s;
}

}  // namespace sp
