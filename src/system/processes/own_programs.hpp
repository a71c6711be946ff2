#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reva::process {

/// The path of one of the desk's own small programs, which lie beside its own; nothing where it is
/// missing. Found once for each name.
const std::optional<std::string>& own_program(std::string_view name);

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
