#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace sp {

// `text` with every byte that is not part of a well-formed UTF-8 character written as the four
// characters \xHH, so that a report can carry anything the game or a script holds.
std::string ValidUtf8(std::string_view text);

// `j` as one line of JSON, every text in it (keys included) made valid UTF-8 first; never throws.
std::string JsonLine(const nlohmann::json& j);

}  // namespace sp
