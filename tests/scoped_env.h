#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace sp::testing {

// Sets (or, given no value, removes) one environment variable for as long as it lives, then puts
// back what the process had before: the tests of one program share one environment, and a
// variable the developer or the test runner set must still be there for the tests that follow.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* before = std::getenv(name)) saved_ = before;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (saved_) {
      ::setenv(name_.c_str(), saved_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace sp::testing
