#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace sp {

// The whole of `stuntpark-sim`: reads the command line (without the program name), plays the
// script from --script or from `input`, prints results on `out` and bad input on `err`, and gives
// the exit status (0 every expect held, 1 an expect failed, 2 a command could not run or bad
// input). `inputIsTerminal` says that `input` is someone typing: the runner then says on `err`
// how to end the input.
int RunSimulator(const std::vector<std::string>& args, std::istream& input, bool inputIsTerminal,
                 std::ostream& out, std::ostream& err);

}  // namespace sp
