#include "generation/payload.hpp"

#include "agents/types.hpp"
#include "base/text.hpp"

namespace reva::generator {

Json json_payload(std::string_view answer) {
  auto value = agents::parse_json(answer);
  if (!value) throw GenError::unparsable("no complete JSON value in the agent response");
  return std::move(*value);
}

std::string strip_markdown_fence(std::string_view answer) {
  answer = text::trim(answer);
  const auto fence = answer.substr(0, 3);
  const auto opened = text::split_once(answer, "\n");
  if ((fence == "```" || fence == "~~~") && opened) {
    if (const auto inside = text::strip_suffix(opened->second, fence)) return text::trimmed(*inside);
  }
  return std::string{answer};
}

}  // namespace reva::generator
