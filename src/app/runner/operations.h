#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/engine.h"

namespace sp {

// A public operation of one of the game's components that a script may `call`.
struct Operation {
  std::string className;
  std::string name;
  std::string arguments;  // "" or e.g. "int controlNo"
  int arity = 0;
  // Runs it on `component` (of class `className`); gives an empty text or why the arguments do
  // not fit.
  std::function<std::string(Engine&, Component&, const std::vector<std::string>&)> run;
};

// Every callable operation, keyed "Class.operation".
const std::map<std::string, Operation, std::less<>>& Operations();

}  // namespace sp
