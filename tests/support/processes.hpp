#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

#include "base/files.hpp"

namespace reva::test {

/// A running process, as the system shows it.
struct Running {
  pid_t pid = 0;
  pid_t parent = 0;
  fs::path program;
  /// Its arguments, a space between each.
  std::string command_line;
};

/// The processes that run with this test's home, the test itself aside. One that has ended and
/// only waits to be reaped is gone all the same.
std::vector<Running> processes_of_this_test();

}  // namespace reva::test
