/*
 * Turns a learner's brief into a checked course draft by asking the tutor once, and a second time
 * when the validator objects. Both answers pass through the same steps of filling in, normalizing
 * and validating, so their issue counts can be compared. The first draft and its issues make up
 * the correction prompt. A separate path builds the same draft type from a built-in course and its
 * stored topics, with no tutor call.
 */
#include "builder/drafting.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "base/error.hpp"
#include "base/text.hpp"
#include "builder/heartbeat.hpp"
#include "builder/route.hpp"
#include "catalog/catalog.hpp"
#include "custom/normalize.hpp"
#include "domain/programs/program_row.hpp"
#include "generation/prompts.hpp"
#include "storage/concepts.hpp"

namespace reva::class_builder {
namespace {

using namespace std::chrono_literals;

// Goes with each request, so the correction gets its own 420 s rather than what the first answer
// left over.
constexpr auto draft_timeout = 420s;
constexpr std::size_t issues_in_prompt = 40;

// Text that trims to nothing counts as missing; the fallback is returned as given, untrimmed.
std::string or_else(std::string_view text, std::string_view otherwise) {
  const auto trimmed = text::trim(text);
  return std::string{trimmed.empty() ? otherwise : trimmed};
}

// The order matters: id, label, hosts and stages are filled in first so that they are normalized
// and checked with the rest, and the issues describe the normalized draft that is returned, not
// the tutor's raw answer.
Drafted adopted(CourseDraft answer, std::string_view class_id, const CourseBrief& brief) {
  auto draft = domain::custom::normalize(with_id(std::move(answer), class_id, brief));
  auto issues = domain::custom::validate(draft);
  return {std::move(draft), std::move(issues)};
}

std::string compact(const CourseDraft& draft) {
  try {
    return json::write(draft);
  } catch (const std::exception& failure) {
    throw GenError::unparsable(fmt::format("could not serialize draft: {}", failure.what()));
  }
}

}  // namespace

Drafted draft_custom_course(const Generator& generator, const CourseBrief& brief,
                            std::string_view class_id, const std::stop_token& stop) {
  const auto tutor = generator.scoped("course-draft");
  const generator::CallSettings call{
      .agent = builder_route(brief.agent, brief.model, brief.custom_agent_bin, tutor),
      .timeout = draft_timeout,
      .stop = stop};
  tutor.say(fmt::format("class builder: asking {} ({}) to draft \"{}\"", call.agent.agent,
                        call.agent.model, text::trim(brief.title)));

  const auto request = draft_prompt(brief);
  // The lambda captures by reference, which works because with_heartbeat runs it on this thread
  // and returns only once it is done. An error here leaves the function, as there is no earlier
  // draft to fall back on.
  auto first =
      adopted(with_heartbeat(tutor.feed(), "drafting",
                             [&] { return tutor.run_exact_for<CourseDraft>(request, call); }),
              class_id, brief);
  tutor.say(fmt::format("class builder: {} topics drafted, {} issue(s) against the validator",
                        first.draft.topics.size(), first.issues.size()));
  if (first.issues.empty()) return first;

  const auto correction =
      generator::prompt("builder/draft-correction",
                        {{"ISSUES", issues_text(first.issues)}, {"DRAFT", compact(first.draft)}});
  Drafted second;
  // Once a first draft exists, a GenError from the second request costs only the correction; other
  // exception types still leave the function.
  try {
    second =
        adopted(with_heartbeat(tutor.feed(), "correcting the draft",
                               [&] { return tutor.run_exact_for<CourseDraft>(correction, call); }),
                class_id, brief);
  } catch (const GenError& failure) {
    tutor.say(fmt::format("class builder: the correction pass failed ({}); keeping the first draft",
                          failure.what()));
    return first;
  }
  tutor.say(
      fmt::format("class builder: after one correction, {} issue(s) remain", second.issues.size()));
  // A tie goes to the correction: with 3 issues at first, a second draft with 3 is returned, but
  // one with 4 is not.
  return second.issues.size() > first.issues.size() ? first : second;
}

std::string weighting_text() { return generator::prompt("builder/weighting"); }

std::string draft_prompt(const CourseBrief& brief) {
  const auto hosts = brief.trusted_hosts.empty()
                         ? std::string{"none named; choose the primary documentation hosts for the "
                                       "subject"}
                         : text::join(brief.trusted_hosts, ", ");
  return generator::prompt("builder/draft",
                           {{"OUTCOME", text::trim(brief.outcome)},
                            {"TITLE", text::trim(brief.title)},
                            {"BACKGROUND", or_else(brief.background, "not stated")},
                            {"HOSTS", hosts},
                            {"FEWEST", std::to_string(fewest_topics)},
                            {"MOST", std::to_string(most_topics)},
                            {"WEIGHTING", weighting_text()},
                            {"SCHEMA", draft_schema()}});
}

// Built from the inside out: curriculum goes into topic, and topic into the topics array as its
// single sample entry.
std::string draft_schema() {
  const Json curriculum = {
      {"artifact", "what the lesson leaves behind, at least six words"},
      {"core", true},
      {"evidence", "what the learner shows to prove it, at least six words"},
      {"learner_outcome",
       "what the learner can do after the lesson, one sentence of at least eight words, "
       "observable"},
      {"mechanisms", Json::array({"at least two named mechanisms the lesson explains"})},
      {"misconceptions", Json::array({"at least one common wrong belief, stated"})},
      {"phase", "foundations | mechanisms | production | synthesis | elective"},
      {"primary_sources",
       Json::array({"at least two absolute URLs on the source hosts, real pages you are confident "
                    "exist"})},
      {"production_scenario",
       "a concrete situation at work where this matters, at least eight words"}};
  const Json topic = {
      {"category", "one or two lowercase words grouping related topics"},
      {"curriculum", curriculum},
      {"prereqs",
       Json::array({"slugs of topics this one builds on; only earlier or same-stage topics"})},
      {"slug", "lowercase-hyphenated, unique in the course"},
      {"title", "the topic, as a lesson title"}};
  // Only the first stage's label is explained; the loop adds the other three in the same shape
  // with a placeholder label.
  Json stages =
      Json::array({{{"id", "foundations"}, {"label", "stage name in this course's words"}}});
  for (const auto* stage : {"mechanisms", "production", "synthesis"}) {
    stages.push_back({{"id", stage}, {"label", "..."}});
  }
  const Json schema = {
      {"context",
       "how this subject should be taught, 2-4 sentences: the reasoning to build, what to compare, "
       "what to show and measure"},
      {"entry_points", stages},
      {"environment", "the tools on the learner's machine the course assumes, one sentence"},
      {"label", "short class name, as it appears in a list (2-4 words)"},
      {"native_label", "two or three words naming the field, lowercase"},
      {"outcome",
       "the bounded thing the learner will have made and can defend at the end, 2-3 sentences"},
      {"short_code", "two or three capital letters"},
      {"source_hosts", Json::array({"hostnames of primary documentation, e.g. docs.python.org"})},
      {"summary", "one sentence, what the course is for"},
      {"title", "the full course title"},
      {"topics", Json::array({topic})}};
  return json::pretty(schema);
}

std::string issues_text(const std::vector<DraftIssue>& issues) {
  std::vector<std::string> lines;
  for (const auto& issue : issues) {
    // Tested before a line is added, so 40 issues give 40 lines and a 41st is dropped without a
    // mark. No issues give an empty string.
    if (lines.size() == issues_in_prompt) break;
    lines.push_back(fmt::format("- {}: {}", issue.at, issue.message));
  }
  return text::join(lines, "\n");
}

CourseDraft with_id(CourseDraft draft, std::string_view class_id, const CourseBrief& brief) {
  // The id is the caller's in every case, whatever the tutor wrote, whereas the label is replaced
  // only when blank.
  draft.id = class_id;
  if (text::is_blank(draft.label)) draft.label = text::trim(brief.title);
  for (const auto& host : brief.trusted_hosts) {
    // Searches the growing list, so a host repeated in the brief is added once too: a draft with a
    // and b and a brief with b and c end as a, b, c. The match is exact, letter case included.
    if (std::ranges::find(draft.source_hosts, host) == draft.source_hosts.end()) {
      draft.source_hosts.push_back(host);
    }
  }
  // The default stages stand in only for an empty list; a partial one is kept as the tutor wrote
  // it.
  if (draft.entry_points.empty()) draft.entry_points = domain::custom::default_stages();
  return draft;
}

CourseDraft draft_of_bundled(Connection& db, std::string_view course_id) {
  // Refused by the id's prefix alone, before the catalogue or the database is asked.
  if (course_id.starts_with("custom-")) throw Refusal{"a learner's own class has its own draft"};
  const auto& course = classroom::subject(course_id);
  const auto concepts = db::all_concepts(db, course_id);
  if (concepts.empty()) throw Refusal{"this course has no topics to write questions on"};

  CourseDraft draft{.id = std::string{course_id},
                    .label = course.label,
                    .native_label = course.native_label,
                    .short_code = course.short_code,
                    .title = course.title,
                    .summary = course.summary,
                    .context = course.context,
                    .outcome = course.outcome,
                    .environment = course.environment,
                    .source_hosts = course.source_hosts};
  for (const auto& entry : course.entry_points) draft.entry_points.push_back(entry);
  for (const auto& concept_row : concepts) {
    // Topics keep the order in which the rows came, and a topic field not named here stays at its
    // default.
    draft.topics.push_back({.slug = concept_row.slug,
                            .title = concept_row.title,
                            .category = concept_row.category,
                            .curriculum = *concept_row.brief});
  }
  return draft;
}

}  // namespace reva::class_builder
