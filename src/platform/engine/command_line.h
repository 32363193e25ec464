#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace sp {

// One program's options, declared once each with every name it answers to, and read from the
// command line (without the program name). Both programs read theirs through it, so the same
// thing has the same name, `--name VALUE` and `--name=VALUE` both work, and every error is one
// line that starts with the option as it was typed.
class CommandLine {
 public:
  // Reads one option's value; returns an empty string when it is good, else what is wrong with
  // it, written after the option's name ("needs a whole number, not 'x'").
  using ValueReader = std::function<std::string(const std::string& value)>;

  // An option without a value: `set` becomes true when it is given.
  void Flag(std::initializer_list<std::string_view> names, bool& set);
  // An option with a value, which may not be empty.
  void Value(std::initializer_list<std::string_view> names, ValueReader read);
  // The same, storing the value as it was given.
  void Text(std::initializer_list<std::string_view> names, std::string& out);

  // Reads `args` in order, setting what each option names. Returns the first error (one line,
  // naming the option), or an empty string when the whole command line was understood.
  [[nodiscard]] std::string Parse(const std::vector<std::string>& args) const;

 private:
  struct Option {
    std::vector<std::string> names;
    bool* flag = nullptr;  // a flag when set, else `read` takes a value
    ValueReader read;
  };
  [[nodiscard]] const Option* Find(std::string_view name) const;

  std::vector<Option> options_;
};

}  // namespace sp
