#include "commands/handler.hpp"

#include <algorithm>

#include "base/error.hpp"

namespace reva::commands {
namespace {

bool given_twice(const json::Node& args, std::string_view key) {
  const auto* members = args.as<json::Node::Object>();
  return members && std::ranges::count(*members, key, &json::Node::Member::key) > 1;
}

}  // namespace

const json::Node* Arguments::find(std::string_view key, bool optional) const {
  if (call_.raw.body) refuse(key, "a value was expected, but the call carried bytes");
  const json::Node* value = call_.args.find(key);
  if (value == nullptr && !optional) refuse(key, "the key is missing");
  if (value != nullptr && given_twice(call_.args, key)) refuse(key, "the key is given twice");
  return value;
}

void Arguments::refuse(std::string_view key, std::string_view reason) const {
  throw Refusal("invalid argument `{}` for command `{}`: {}", key, call_.command, reason);
}

}  // namespace reva::commands
