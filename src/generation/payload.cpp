#include "generation/payload.hpp"

#include "agents/types.hpp"
#include "base/text.hpp"
#include "generation/prose/scrub.hpp"

namespace reva::generator {
namespace {

/// Each text by itself: in the written JSON, the scrub would take quotes and escapes for words.
void scrub_texts(Json& value) {
  if (value.is_string()) value = prose::scrub(value.get_ref<const std::string&>());
  if (value.is_structured()) {
    for (Json& item : value) scrub_texts(item);
  }
}

}  // namespace

Json json_payload(std::string_view answer) {
  auto value = agents::parse_json(answer);
  if (!value) throw GenError::unparsable("no complete JSON value in the agent response");
  scrub_texts(*value);
  return std::move(*value);
}

std::string strip_markdown_fence(std::string_view answer) {
  answer = text::trim(answer);
  const auto fence = answer.substr(0, 3);
  const auto opened = text::split_once(answer, "\n");
  if ((fence == "```" || fence == "~~~") && opened) {
    if (const auto inside = text::strip_suffix(opened->second, fence))
      return text::trimmed(*inside);
  }
  return std::string{answer};
}

}  // namespace reva::generator
