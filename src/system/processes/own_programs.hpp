#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The desk's own small programs, the minder and the watcher, are built into the desk's program,
/// so that a release is the one file and a helper is always of the desk's own build: the two speak
/// to each other in structures that only one build shares.
namespace reva::process {

/// A path that runs the desk's own program `name`, made once: on Linux a sealed file in memory,
/// which nothing can change; elsewhere a copy in a folder of the desk's alone. Nothing where it
/// could not be made, as where the program holds none by that name.
const std::optional<std::string>& own_program(std::string_view name);

/// Tells that one of the desk's own programs could not be had or kept running, in the log and,
/// through `own_programs_failed`, to the learner.
void own_program_failed(std::string_view what);
/// Whether one has, since the desk started.
bool own_programs_failed();

/// The desk's environment as it was when this was made, for a program of the desk's own that is
/// spawned later, perhaps on another thread: another thread may change the environment meanwhile.
class OwnEnvironment {
 public:
  OwnEnvironment();

  /// The entries as `exec` takes them, while this lives.
  std::vector<char*> entries() const;

 private:
  std::vector<std::string> entries_;
};

}  // namespace reva::process
