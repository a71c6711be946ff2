#pragma once

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/document.hpp"

namespace reva::commands {

class Claim;

/// Bytes sent in place of JSON arguments.
struct RawRequest {
  std::optional<std::string> body;
  std::map<std::string, std::string> headers;
};

/// One request of the interface.
struct Call {
  std::string command;
  json::Node args;
  RawRequest raw;
  /// Taken as the call arrived, by a command that claims the desk before its arguments are read.
  std::shared_ptr<Claim> claim;
};

/// The reply as JSON text, or the one plain text of a rejection.
using Answer = std::expected<std::string, std::string>;
/// Takes the answer, exactly once and on any thread.
using Responder = std::function<void(Answer)>;

}  // namespace reva::commands
