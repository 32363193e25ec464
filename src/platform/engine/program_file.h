#pragma once

#include <filesystem>

namespace sp {

// The file of the running program, for finding what was installed beside it; empty where it
// cannot be known.
std::filesystem::path ProgramFile();

// Whether standard input is a terminal someone types at (not a file, pipe or nothing).
bool StandardInputIsATerminal();

}  // namespace sp
