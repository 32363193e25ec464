/*
 * Loads a data file's text and turns such text into one JSON object for DataReader's field checks.
 * The two steps share only the size limit, so text from elsewhere can be parsed too. Each reports
 * a bad input by giving false with a message.
 */
#include "content/data_reader.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace sp::data {

bool ParseText(DataReader& r, const std::string& text, Json& out) {
  if (text.size() > kMaxFileBytes)
    return r.Fail("", "the file is larger than " + std::to_string(kMaxFileBytes) + " bytes");
  if (NestingDepth(text) > kMaxNesting)
    return r.Fail("", "nested deeper than " + std::to_string(kMaxNesting) + " levels");
  try {
    out = Json::parse(text);
  } catch (const Json::exception& e) {
    // The parser's own account says where it went wrong ("parse error at line 3, column 5").
    std::string what = e.what();
    if (auto pos = what.find("] "); pos != std::string::npos) what = what.substr(pos + 2);
    return r.Fail("", "not valid JSON: " + what);
  }
  if (!out.is_object())
    return r.Fail("", "the file must hold one object, found " + DataReader::Describe(out));
  return true;
}

bool ReadFileText(const std::filesystem::path& file, const std::string& name, std::string& text,
                  std::string& error) {
  std::error_code ec;
  // With `ec`, a missing file sets an error here instead of throwing.
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) {
    error = name + ": cannot read " + file.string() + " (" + ec.message() + ")";
    return false;
  }
  if (size > kMaxFileBytes) {
    error = name + ": the file is larger than " + std::to_string(kMaxFileBytes) + " bytes";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  // Catches a file that did not open. An empty one passes with empty text, which ParseText rejects
  // as invalid JSON.
  if (!in && !in.eof()) {
    error = name + ": cannot read " + file.string();
    return false;
  }
  text = all.str();
  return true;
}

}  // namespace sp::data
