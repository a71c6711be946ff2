/*
 * Turns a prompt into a request for an agent, runs it, and brings the answer into the form that
 * the caller wants. Wire and prose calls scrub the text here, while typed calls hand the raw text
 * to a reader that parses it. When the reader throws `GenError`, the answer goes back once for
 * repair under a scope of its own. `run_exact` stays with the chosen agent; `run_with_fallback`
 * may end up with another runner, which then also makes the repair.
 */
#include "generation/generator.hpp"

#include <fmt/core.h>

#include "agents/store/policy.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "generation/prompts.hpp"
#include "generation/prose/scrub.hpp"

namespace reva::generator {
namespace {

constexpr std::size_t max_repairable_chars = 240'000;
constexpr std::chrono::seconds repair_timeout{300};

// The scope picks the instructions: `lesson` gets the teaching preamble and the writing rules,
// while `course-tutor` gets the rules alone.
std::string system_prompt(std::string_view scope) {
  const auto rules = prompt("generation/writing-rules");
  if (!lists::one_of(scope, {"lesson", "json-repair", "quality-review"})) return rules;
  return prompt("generation/teaching-preamble") + "\n\n" + rules;
}

/// Not yet scrubbed. A typed call leaves that to the reader of its payload.
std::string raw_answer(const agents::Runner& runner, const agents::RunRequest& request,
                       const std::stop_token& stop) {
  return runner.run(request, std::nullopt, stop).text;
}

}  // namespace

Generator::Generator(agents::Runner runner, agents::Selection selection,
                     research::Researcher researcher)
    : runner_(std::move(runner)),
      selection_(std::move(selection)),
      researcher_(std::move(researcher)) {}

Generator Generator::scoped(std::string_view scope) const {
  Generator copy = *this;
  copy.scope_ = scope;
  // Rebuilt from the present choice, so a later change on the desk does not switch agents in the
  // middle of a task. `owner_key` and `schema` come along with the copy.
  copy.selection_ = agents::Selection{selection_.chosen()};
  return copy;
}

// Throws on an unknown runner name before anything is run. For prose the schema is left out, even
// when one is set.
agents::RunRequest Generator::provider_request(std::string_view prompt,
                                               const CallSettings& call) const {
  const auto runner = agents::parse_runner(call.agent.agent);
  if (!runner) throw GenError::provider_api("unknown runner: " + text::quoted(call.agent.agent));
  return {.route = {.runner = *runner,
                    .model = agents::effective_model(*runner, call.agent.model),
                    .custom_bin = call.agent.custom_bin},
          .prompt = std::string{prompt},
          .purpose = scope_,
          .owner_key = owner_key,
          .system = system_prompt(scope_),
          .timeout = call.timeout,
          .schema = call.prose ? std::nullopt : schema,
          .json = !call.prose,
          .web = call.web};
}

std::string Generator::run_wire_for(std::string_view prompt, const CallSettings& call) const {
  return prose::scrub(raw_answer(runner_, provider_request(prompt, call), call.stop));
}

// `call` is taken by value, so setting `prose` does not reach the caller's settings.
std::string Generator::run_prose_for(std::string_view prompt, CallSettings call) const {
  call.prose = true;
  return strip_markdown_fence(run_wire_for(prompt, call));
}

void Generator::run_exact(std::string_view prompt, const CallSettings& call,
                          const Reader& read) const {
  // This run stands outside the `try`, so a failure of the run itself goes straight to the caller
  // and no repair is attempted.
  const auto answer = raw_answer(runner_, provider_request(prompt, call), call.stop);
  try {
    read(answer);
  } catch (const GenError& mismatch) {
    say(call.agent.agent +
        " returned JSON that did not match the requested structure; requesting one same-provider "
        "repair");
    // Only `GenError` is caught, so a stop still gets through. The new error quotes both messages,
    // including the one for an answer too large to repair.
    try {
      read(repair_json_for(prompt, answer, mismatch, call));
    } catch (const GenError& failure) {
      throw GenError::unparsable(
          fmt::format("configured provider returned unusable JSON ({}); its same-provider repair "
                      "pass also failed ({})",
                      mismatch.what(), failure.what()));
    }
  }
}

std::string Generator::run_with_fallback(std::string_view prompt, const CallSettings& call,
                                         const Reader& read) const {
  const auto request = provider_request(prompt, call);
  const auto fallback =
      runner_.db ? agents::store::fallback(*runner_.db, call.agent.custom_bin) : std::nullopt;
  const auto result = runner_.run(request, fallback, call.stop);

  // The fallback may have answered, so the repair must name the runner and model of the result
  // instead of those first asked for.
  CallSettings answering = call;
  answering.agent.agent = agents::legacy_id(result.runner);
  answering.agent.model = result.model;
  try {
    read(result.text);
  } catch (const GenError& mismatch) {
    // If the repaired answer does not fit either, the reader's error leaves unchanged.
    read(repair_json_for(prompt, result.text, mismatch, answering));
  }
  return answering.agent.agent;
}

std::string Generator::repair_json_for(std::string_view prompt, std::string_view malformed,
                                       const GenError& mismatch, const CallSettings& call) const {
  // Refuses an oversized answer instead of cutting it, since a shortened one would lose content.
  // Exactly 240,000 characters are still accepted.
  if (text::char_count(malformed) > max_repairable_chars) {
    throw GenError::unparsable(
        "The response is too large to repair without losing content. Choose a model that follows "
        "the requested output structure.");
  }
  const auto repair_prompt =
      generator::prompt("generation/json-repair",
                        {{"ERROR", mismatch.what()}, {"REQUEST", prompt}, {"RESPONSE", malformed}});
  // Web search and prose keep their defaults, so a repair is a plain JSON call with the same
  // schema. The caller's stop token is passed to the run directly.
  const CallSettings repair{.agent = call.agent, .timeout = repair_timeout};
  return raw_answer(runner_, scoped("json-repair").provider_request(repair_prompt, repair),
                    call.stop);
}

}  // namespace reva::generator
