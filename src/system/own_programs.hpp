#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace reva::process {

/// The path of one of the desk's own small programs, which lie beside its own; nothing where it is
/// missing. Found once for each name.
const std::optional<std::string>& own_program(std::string_view name);

}  // namespace reva::process
