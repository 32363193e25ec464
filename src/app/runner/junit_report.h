#pragma once

#include <string>
#include <vector>

#include "app/runner/script_runner.h"

namespace sp {

// A run's results as a JUnit XML report for CI: one test case per expect, named by its line and
// command, with a failure that says what was expected and what was found; a command that could
// not run is a test case with an error. `suite` names the script.
std::string JunitXml(const std::string& suite, const std::vector<ScriptRunner::Result>& results);

// Text as XML 1.0 can carry it between tags or in an attribute: markup characters escaped, and
// every byte that is not well-formed UTF-8 or is a control character XML forbids written as \xHH.
std::string XmlText(const std::string& text);

}  // namespace sp
