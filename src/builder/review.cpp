/*
 * Asks the tutor to review a draft and turns the answer into a bounded, sorted list of findings.
 * `review_custom_course` gets its request from `review_prompt`, runs it under a heartbeat and
 * passes the findings through `cleaned`. Findings from an earlier round come back in through
 * `earlier`, which selects the confirming prompt and is rendered by `earlier_text`. The functions
 * keep no state between rounds, so the caller must hold on to the findings.
 */
#include "builder/review.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "base/text.hpp"
#include "builder/drafting.hpp"
#include "builder/heartbeat.hpp"
#include "builder/route.hpp"
#include "generation/prompts.hpp"

namespace reva::class_builder {
namespace {

using namespace std::chrono_literals;

constexpr auto review_timeout = 240s;
// Bounds both the findings kept from an answer and the earlier ones shown in a prompt.
constexpr std::size_t most_findings = 60;

// A smaller number sorts first, so "high" leads. Whatever is neither "high" nor "medium" ranks
// last, which is why `cleaned` settles the severity before it sorts.
int weight(std::string_view severity) {
  if (severity == "high") return 0;
  if (severity == "medium") return 1;
  return 2;
}

}  // namespace

std::vector<ReviewFinding> review_custom_course(const Generator& generator,
                                                const domain::custom::CourseBrief& brief,
                                                const domain::custom::CourseDraft& draft,
                                                const std::vector<ReviewFinding>& earlier,
                                                const std::stop_token& stop) {
  const auto tutor = generator.scoped("course-review");
  const generator::CallSettings call{
      .agent = builder_route(brief.agent, brief.model, brief.custom_agent_bin, tutor),
      .timeout = review_timeout,
      .stop = stop};
  tutor.say(fmt::format("class builder: asking {} ({}) to review \"{}\"", call.agent.agent,
                        call.agent.model, draft.label));
  const auto request = review_prompt(brief, draft, earlier);
  auto answer = with_heartbeat(tutor.feed(), "reviewing",
                               [&] { return tutor.run_exact_for<Review>(request, call); });
  auto findings = cleaned(std::move(answer.findings), draft);
  tutor.say(fmt::format("class builder: review returned {} finding(s)", findings.size()));
  return findings;
}

std::string review_prompt(const domain::custom::CourseBrief& brief,
                          const domain::custom::CourseDraft& draft,
                          const std::vector<ReviewFinding>& earlier) {
  const auto background = text::trim(brief.background);
  std::string written;
  // A failure to serialize is rethrown as a `GenError`, so that it reaches the caller as a
  // generation error with its cause in the text.
  try {
    written = json::write(draft);
  } catch (const std::exception& failure) {
    throw GenError::unparsable(fmt::format("could not serialize draft: {}", failure.what()));
  }
  const auto outcome = text::trim(brief.outcome);
  const std::string_view known = background.empty() ? "not stated" : background;
  const auto format = generator::prompt("builder/findings-format");
  // An empty list selects the first-read prompt, so a round that follows one without findings is
  // again a full read, not a confirmation.
  if (earlier.empty()) {
    return generator::prompt("builder/review-first", {{"OUTCOME", outcome},
                                                      {"BACKGROUND", known},
                                                      {"WEIGHTING", weighting_text()},
                                                      {"FORMAT", format},
                                                      {"DRAFT", written}});
  }
  return generator::prompt("builder/review-confirm", {{"OUTCOME", outcome},
                                                      {"BACKGROUND", known},
                                                      {"WEIGHTING", weighting_text()},
                                                      {"EARLIER", earlier_text(earlier)},
                                                      {"FORMAT", format},
                                                      {"DRAFT", written}});
}

std::vector<ReviewFinding> cleaned(std::vector<ReviewFinding> findings,
                                   const domain::custom::CourseDraft& draft) {
  std::vector<ReviewFinding> kept;
  for (auto& finding : findings) {
    // The limit counts kept findings, so blank ones take up no place. It applies in the tutor's
    // order, before the sort.
    if (kept.size() == most_findings) break;
    if (text::is_blank(finding.message)) continue;
    const auto severity = text::lower(text::trim(finding.severity));
    // Case and outer spaces do not matter, and an unknown word becomes "medium": " HIGH " turns
    // into "high", "critical" into "medium".
    finding.severity = severity == "low" || severity == "high" ? severity : "medium";
    const bool names_topic = std::ranges::any_of(
        draft.topics, [&](const auto& topic) { return topic.slug == finding.topic; });
    // The topic must equal a slug of the draft exactly. Otherwise the finding stays but loses its
    // topic, so a topic that is set here always exists in this draft.
    if (!names_topic) finding.topic.clear();
    kept.push_back(std::move(finding));
  }
  // The sort is stable, so findings of equal weight stay in the tutor's order: low A, high B, low
  // C becomes B, A, C.
  std::ranges::stable_sort(kept, {}, [](const ReviewFinding& one) { return weight(one.severity); });
  return kept;
}

std::string earlier_text(const std::vector<ReviewFinding>& findings) {
  std::vector<std::string> lines;
  for (const auto& finding : findings) {
    if (lines.size() == most_findings) break;
    // The separator belongs to the topic part, so a finding without a topic shows just its
    // severity and status in the brackets.
    const auto topic = finding.topic.empty() ? std::string{} : ", " + finding.topic;
    lines.push_back(fmt::format("- [{}, {}{}] {}", finding.severity, finding.status, topic,
                                text::trim(finding.message)));
  }
  return text::join(lines, "\n");
}

}  // namespace reva::class_builder
