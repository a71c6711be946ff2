/*
 * Settles one review finding by having the tutor write a patch, which is applied to a draft and
 * accepted only if the validator's issue count does not rise. A patch that raises it gets one
 * correction request, and a second failure is thrown as an error. The accepted patch travels with
 * the result so that it can be applied again to the stored draft, minus whatever clashes with the
 * learner's edits. The same count rule is then used afresh against that stored draft.
 */
#include "builder/fix.hpp"

#include <fmt/core.h>

#include "base/text.hpp"
#include "builder/drafting.hpp"
#include "builder/heartbeat.hpp"
#include "builder/route.hpp"
#include "custom/validate.hpp"
#include "generation/prompts.hpp"

namespace reva::class_builder {
namespace {

using namespace std::chrono_literals;
using domain::custom::CourseDraft;

constexpr auto fix_timeout = 300s;

// Explains just the parts particular to a patch, such as a slug that adds or replaces a topic; the
// plain fields are left as "..." because the prompt also carries the whole draft, which shows
// their form.
std::string patch_shape() {
  const Json curriculum = {
      {"artifact", "..."},
      {"core", true},
      {"evidence", "..."},
      {"learner_outcome", "..."},
      {"mechanisms", Json::array({"..."})},
      {"misconceptions", Json::array({"..."})},
      {"phase", "foundations | mechanisms | production | synthesis | elective"},
      {"primary_sources", Json::array({"https://..."})},
      {"production_scenario", "..."}};
  const Json topic = {{"category", "..."},
                      {"curriculum", curriculum},
                      {"prereqs", Json::array({"..."})},
                      {"slug", "a topic to add, or an existing slug to replace in full"},
                      {"title", "..."}};
  const Json shape = {
      {"header",
       {{"summary",
         "only the header fields you change: label, native_label, short_code, title, summary, "
         "context, outcome, environment, source_hosts, entry_points; leave the rest out"}}},
      {"note", "one sentence saying what you changed"},
      {"order",
       Json::array({"every slug in the order the topics should take, when the order changes; "
                    "otherwise empty"})},
      {"remove", Json::array({"slugs of topics to remove"})},
      {"topics", Json::array({topic})}};
  return json::pretty(shape);
}

GenError made_worse(std::size_t after, std::size_t before) {
  return GenError::review_failed(fmt::format(
      "the tutor's change left the draft worse ({} issue(s) where there were {}); nothing was "
      "applied",
      after, before));
}

}  // namespace

Change fix_custom_course_finding(const Generator& generator,
                                 const domain::custom::CourseBrief& brief, const CourseDraft& draft,
                                 const domain::custom::ReviewFinding& finding,
                                 const std::stop_token& stop) {
  const auto tutor = generator.scoped("course-fix");
  const generator::CallSettings call{
      .agent = builder_route(brief.agent, brief.model, brief.custom_agent_bin, tutor),
      .timeout = fix_timeout,
      .stop = stop};
  tutor.say(fmt::format("class builder: asking {} ({}) to settle a finding on \"{}\": {}",
                        call.agent.agent, call.agent.model, draft.label,
                        text::trim(finding.message)));
  const auto request = fix_prompt(brief, draft, finding);
  // The bar for both attempts. Only the number of issues is compared: from 2, a patch that leaves
  // 2 passes even if they are different ones, while 3 leads to the correction.
  const auto before = domain::custom::validate(draft).size();

  auto patch = with_heartbeat(tutor.feed(), "changing the draft",
                              [&] { return tutor.run_exact_for<DraftPatch>(request, call); });
  // Taken out before the patch is moved into the result, and kept as the fallback for a second
  // answer without a note.
  auto note = text::trimmed(patch.note);
  auto patched = apply_patch(draft, patch);
  const auto issues = domain::custom::validate(patched);
  tutor.say(
      fmt::format("class builder: the change applied; {} issue(s) against the validator (was {})",
                  issues.size(), before));
  if (issues.size() <= before) return {std::move(patched), std::move(note), std::move(patch)};

  // Carries the whole first request again, so the correction prompt also holds the finding, the
  // draft and the patch shape.
  const auto correction = generator::prompt(
      "builder/fix-correction", {{"ISSUES", issues_text(issues)}, {"REQUEST", request}});
  auto second = with_heartbeat(tutor.feed(), "correcting the change",
                               [&] { return tutor.run_exact_for<DraftPatch>(correction, call); });
  if (!text::is_blank(second.note)) note = text::trimmed(second.note);
  // Starts from the original draft, not from the patched one, so nothing of the rejected first
  // patch remains. The second patch must therefore be complete in itself.
  auto repatched = apply_patch(draft, second);
  const auto after = domain::custom::validate(repatched).size();
  if (after > before) throw made_worse(after, before);
  return {std::move(repatched), std::move(note), std::move(second)};
}

Reapplied reapplied(const CourseDraft& read, const Change& change, const CourseDraft& stored) {
  // Counted on the stored draft, since the learner's edits may have changed the number since
  // `read`. If it had 4 issues then and has 1 now, a patch that leaves 2 is refused.
  const auto before = domain::custom::validate(stored).size();
  // The reduced patch is applied to `stored`, and `kept` is handed back so that the caller can
  // tell the learner what was left out.
  auto [patch, kept] = without_edits(read, change.patch, stored);
  auto patched = apply_patch(stored, std::move(patch));
  const auto after = domain::custom::validate(patched).size();
  if (after > before) throw made_worse(after, before);
  return {std::move(patched), std::move(kept)};
}

std::string tutor_note(std::string_view note) {
  return note.empty() ? std::string{"by the tutor"} : fmt::format("by the tutor: {}", note);
}

// For two kept names a and b with `applied` set, it reads "the tutor's change to a, b was not
// applied because you edited them meanwhile; the rest of it was".
std::string kept_out_note(const std::vector<std::string>& kept, bool applied) {
  return fmt::format("the tutor's change to {} was not applied because you edited {} meanwhile{}",
                     text::join(kept, ", "), kept.size() == 1 ? "it" : "them",
                     applied ? "; the rest of it was" : "");
}

std::string fix_prompt(const domain::custom::CourseBrief& brief, const CourseDraft& draft,
                       const domain::custom::ReviewFinding& finding) {
  // Brings its own comma, so a finding on closures adds ", topic closures" and one without a topic
  // adds nothing to the sentence.
  const auto topic = finding.topic.empty() ? std::string{} : ", topic " + finding.topic;
  const auto fix = text::trim(finding.fix);
  std::string written;
  try {
    written = json::write(draft);
  } catch (const std::exception&) {
  }
  return generator::prompt(
      "builder/fix",
      {{"OUTCOME", text::trim(brief.outcome)},
       {"SEVERITY", finding.severity},
       {"TOPIC", topic},
       {"MESSAGE", text::trim(finding.message)},
       {"FIX",
        fix.empty() ? "none given; decide the smallest change that settles the finding" : fix},
       {"HOSTS", text::join(draft.source_hosts, ", ")},
       {"WEIGHTING", weighting_text()},
       {"SHAPE", patch_shape()},
       {"DRAFT", written}});
}

}  // namespace reva::class_builder
