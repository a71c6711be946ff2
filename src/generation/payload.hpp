#pragma once

#include <string>
#include <string_view>

#include "agents/error.hpp"
#include "base/json.hpp"

namespace reva::generator {

/// The JSON value in an agent's answer, whatever stands around it.
Json json_payload(std::string_view answer);

/// Throws `GenError::unparsable` when the answer holds no JSON, or none that is a `T`.
template <class T>
T parse_json_payload(std::string_view answer) {
  try {
    return json::from_value<T>(json_payload(answer));
  } catch (const json::Error& mismatch) {
    throw GenError::unparsable(mismatch.what());
  }
}

/// The trimmed answer, without a code fence that encloses all of it.
std::string strip_markdown_fence(std::string_view answer);

}  // namespace reva::generator
