/*
 * Points a runner at a loopback server through environment variables, and builds canned chat
 * replies.
 */
#include "fixture.hpp"

#include "base/text.hpp"

namespace reva::agents {

void serve(RunnerId runner, const Loopback& server) {
  // Ollama takes an address but no key, so it returns before the key is set.
  if (runner == OllamaApi) return test::set_env("OLLAMA_URL", server.origin());
  const auto name = text::ascii_upper(legacy_id(runner));
  test::set_env("VELLACORD_" + name + "_ORIGIN", server.origin());
  // The padding shows that keys are trimmed: the catalog test expects exactly "Bearer sk-secret".
  test::set_env(name + "_API_KEY", " sk-secret\n");
}

Loopback::Reply completion(std::string_view content, std::string_view finish_reason) {
  Json answer = {{"model", "m1-dated"},
                 {"usage", {{"prompt_tokens", 7}, {"completion_tokens", 3}}}};
  answer["choices"][0] = {{"message", {{"content", content}}}, {"finish_reason", finish_reason}};
  return {.body = json::write(answer)};
}

}  // namespace reva::agents
