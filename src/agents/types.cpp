/*
 * Makes call ids and sizes or joins prompt text.
 */
#include "agents/types.hpp"

#include "base/crypto.hpp"
#include "base/text.hpp"

namespace reva::agents {

std::string new_call_id() { return crypto::identifier("call"); }

// Rounds up: five characters give (5 + 3) / 4 = 2 tokens, none give 0.
std::uint64_t estimate_tokens(std::string_view text) { return (text::char_count(text) + 3) / 4; }

std::string merged_prompt(const RunRequest& request) {
  return request.system ? *request.system + "\n\n" + request.prompt : request.prompt;
}

}  // namespace reva::agents
