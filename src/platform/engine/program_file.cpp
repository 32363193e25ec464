#include "platform/engine/program_file.h"

#include <system_error>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

// Under node the program is the script node was given (the runtime's own name for it); in a page
// it is a made-up relative name, which finds nothing.
EM_JS(int, sp_program_file, (char* buffer, int size), {
  if (typeof thisProgram != 'string') return 0;
  return stringToUTF8(thisProgram, buffer, size);
});

// The toolchain's isatty says yes for every standard stream; node knows.
EM_JS(int, sp_stdin_is_a_terminal, (),
      { return typeof process == 'object' && process.stdin && process.stdin.isTTY ? 1 : 0; });
#else
#include <unistd.h>
#endif

namespace sp {

std::filesystem::path ProgramFile() {
#if defined(__EMSCRIPTEN__)
  // /proc/self/exe would name node itself.
  char buffer[4096];
  if (sp_program_file(buffer, sizeof buffer) <= 0) return {};
  std::error_code ec;
  std::filesystem::path file = std::filesystem::absolute(buffer, ec);
  return ec ? std::filesystem::path() : file;
#else
  std::error_code ec;
  std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : file;
#endif
}

bool StandardInputIsATerminal() {
#if defined(__EMSCRIPTEN__)
  return sp_stdin_is_a_terminal() != 0;
#else
  return ::isatty(STDIN_FILENO) != 0;
#endif
}

}  // namespace sp
