#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.hpp"

namespace reva::pyenv {

inline constexpr std::uint32_t lowest_minor = 10;
inline constexpr std::uint32_t highest_minor = 13;

struct FoundPython {
  fs::path path;
  /// The major version is always 3.
  std::uint32_t minor = 0;
  bool too_new = false;
};

/// The folders of `VELLACORD_PYTHON_DIRS`, then the system's.
std::vector<fs::path> python_prefixes();
/// The interpreters in those folders, the most wanted version first.
std::vector<fs::path> python_candidates();
/// Those that the search list gives, then the candidates.
std::vector<fs::path> interpreters();

/// The first supported candidate or, failing that, the oldest that is too new.
std::optional<FoundPython> find_python(const std::stop_token& stop);
bool imports(const fs::path& interpreter, std::string_view module, const std::stop_token& stop);

}  // namespace reva::pyenv
