#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace reva::env {

/// The variable's value. Set but empty is a value too.
inline std::optional<std::string> get(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return value;
}

}  // namespace reva::env
