/*
 * Matches arguments against the declared options and stores what they carry. Flag, Value and Text
 * fill options_, and Parse then looks up each argument by exact name and either sets the flag or
 * hands the value to the option's reader. Parsing stops at the first error, but options read
 * before it keep their new values.
 */
#include "platform/engine/command_line.h"

#include <cassert>

namespace sp {
namespace {

std::vector<std::string> Names(std::initializer_list<std::string_view> names) {
  assert(names.size() > 0 && "an option needs a name");
  return {names.begin(), names.end()};
}

}  // namespace

void CommandLine::Flag(std::initializer_list<std::string_view> names, bool& set) {
  // Only the address is kept, so the caller's bool must outlive every Parse; the same goes for
  // Text's string.
  options_.push_back({Names(names), &set, nullptr});
}

void CommandLine::Value(std::initializer_list<std::string_view> names, ValueReader read) {
  options_.push_back({Names(names), nullptr, std::move(read)});
}

void CommandLine::Text(std::initializer_list<std::string_view> names, std::string& out) {
  Value(names, [&out](const std::string& value) {
    out = value;
    return std::string();
  });
}

const CommandLine::Option* CommandLine::Find(std::string_view name) const {
  for (const Option& o : options_)
    for (const std::string& n : o.names)
      if (n == name) return &o;
  return nullptr;
}

std::string CommandLine::Parse(const std::vector<std::string>& args) const {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // "--name=value" carries its value; a lone "-" or a word without dashes is not an option.
    const std::size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    // "--size=3" gives the name "--size"; without an equals sign substr takes the whole argument.
    const std::string name = arg.substr(0, equals);
    const Option* option = Find(name);
    if (option == nullptr) return "unknown option '" + arg + "' (see --help)";
    if (option->flag != nullptr) {
      if (equals != std::string::npos) return name + " takes no value (see --help)";
      *option->flag = true;
      continue;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is taken whatever it looks like, so in "--out --fast" the value is
      // "--fast".
      value = args[++i];
    }
    // Catches both "--name=" and an option at the end of the line with nothing after it.
    if (value.empty()) return name + " needs a value (see --help)";
    if (std::string why = option->read(value); !why.empty()) return name + " " + why;
  }
  return {};
}

}  // namespace sp
