/*
 * Holds the parts of Arguments that do not depend on a parameter's type: the claim, the lookup by
 * key and the refusal.
 */
#include "commands/handler.hpp"

#include <fmt/core.h>

#include "base/error.hpp"

namespace reva::commands {

Claim& Arguments::claim() const {
  // A logic_error and not a Refusal, since no argument of the caller's could mend it.
  if (!call_.claim)
    throw std::logic_error(fmt::format("{} arrived without its claim", call_.command));
  return *call_.claim;
}

const json::Node* Arguments::find(std::string_view key, bool optional) const {
  if (call_.raw.body) refuse(key, "a value was expected, but the call carried bytes");
  const json::Node* value = call_.args.find(key);
  // A missing optional key returns null, which next_keyed turns into an empty value.
  if (value == nullptr && !optional) refuse(key, "the key is missing");
  if (value != nullptr && call_.args.count(key) > 1) refuse(key, "the key is given twice");
  return value;
}

void Arguments::refuse(std::string_view key, std::string_view reason) const {
  throw Refusal("invalid argument `{}` for command `{}`: {}", key, call_.command, reason);
}

}  // namespace reva::commands
