// stuntpark-sim: plays the game without a window, driven by a script. See --help.
#include <iostream>
#include <string>
#include <vector>

#include "app/runner/sim_main.h"
#include "platform/engine/data_folder.h"
#include "platform/engine/program_file.h"

int main(int argc, char** argv) {
  sp::IgnoreFileSizeSignal();
  std::vector<std::string> args(argv + 1, argv + argc);
  return sp::RunSimulator(args, std::cin, sp::StandardInputIsATerminal(), std::cout, std::cerr);
}
