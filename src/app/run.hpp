#pragma once

#include <span>
#include <string>

#include "base/embedded.hpp"
#include "platform/clock.hpp"

namespace reva::embedded {

/// One file: the interface, as ui/scripts/pack.ts packed it. Written by cmake/Desktop.cmake.
std::span<const File> interface_files();

}  // namespace reva::embedded

namespace reva::app {

/// What is settled when the program is built.
struct Configuration {
  std::string update_origin;
  std::string update_key;
  /// Runs in every page, after the bridge is in place.
  std::string page_script;
  /// Where `page_script` fetches more scripts to run; the pages' policy lets them reach it.
  std::string page_script_origin;
  const SteadyClock& clock = platform::clock();
};

/// The whole life of the desktop program. Returns its exit code, unless it restarts.
int run(std::span<char* const> arguments, const Configuration& configuration);

}  // namespace reva::app
