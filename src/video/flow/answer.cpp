/*
 * Turns one agent answer into the take's next state. `take_answer` loads the progress, the current
 * plan and the marks, has `judge` parse and check the answer, files a redacted copy, and then
 * moves the progress by the kind of pass. The progress is changed in memory and written last, so
 * an exception on the way leaves the stored progress as it was. A take has one repair, and
 * `repair_of` and `repaired` keep track of it between calls.
 */
#include "video/flow/answer.hpp"

#include <algorithm>

#include "video/flow/plan_check.hpp"
#include "video/flow/stages.hpp"
#include "video/flow/unmarked.hpp"

namespace reva::video::flow {

namespace {

using Kind = Pass::Kind;

constexpr std::string_view removed = "(removed: it repeated the lesson's knowledge check)";

// Either a plan and no problems, or no plan and at least one problem. `take_answer` relies on this
// when it tests `plan` alone and puts the problems into words otherwise.
struct Judged {
  std::optional<script::Plan> plan;
  std::vector<script::Problem> problems;
};

Judged judge(const take::Files& files, const Row& row, const take::TakeBrief& brief,
             const Pass& pass, const std::optional<Json>& value,
             const std::optional<script::Plan>& current, const std::vector<take::Mark>& marks,
             const lesson::CheckText& check, bool strict) {
  if (!value) {
    return {std::nullopt,
            {{std::nullopt,
              "The answer was not JSON. Answer with one JSON object in the plan's format."}}};
  }
  script::Plan plan;
  try {
    plan = json::from_value<script::Plan>(*value);
  } catch (const std::exception& error) {
    return {std::nullopt,
            {{std::nullopt,
              std::string("The answer doesn't match the plan's format: ") + error.what()}}};
  }
  // Done before the check, so `check_plan` and the accepted plan see the same estimates.
  plan.script = std::move(plan.script).with_estimates();
  std::vector<script::Problem> problems;
  // A revision may change only what the learner marked. Its stray changes are listed ahead of the
  // ordinary findings, and both kinds are reported together.
  if (pass.kind == Kind::Revise && current) problems = unmarked_changes(*current, plan, marks);
  auto found = check_plan(files, row, brief, check, plan, strict);
  problems.insert(problems.end(), std::make_move_iterator(found.begin()),
                  std::make_move_iterator(found.end()));
  if (!problems.empty()) return {std::nullopt, std::move(problems)};
  return {std::move(plan), {}};
}

take::Answer kept(const std::optional<Json>& value, const std::string& text,
                  const lesson::CheckText& check, std::vector<script::Problem> problems) {
  take::Answer answer{.problems = std::move(problems)};
  if (value) {
    // Redacted on a copy, because the plan was judged from the answer as it came.
    auto redacted = *value;
    redact(redacted, check);
    answer.json = std::move(redacted);
  } else {
    // Plain text has no fields to redact one by one, so a quotation of the knowledge check
    // replaces the whole text.
    answer.text = check.quoted_in(text) ? std::string(removed) : text;
  }
  return answer;
}

void add_done(take::Progress& progress, const std::string& name) {
  // A pass that is booked twice is still listed once.
  if (std::ranges::find(progress.done, name) == progress.done.end()) progress.done.push_back(name);
}

}  // namespace

std::optional<Halt> take_answer(Desk& desk, const Row& row, const take::Files& files,
                                const take::TakeBrief& brief, const Pass& pass,
                                const std::optional<Json>& value, const std::string& text) {
  auto progress = files.progress();
  // The repair of a trim is held to the same strict check as the trim itself; otherwise it could
  // pass with a plan the trim would have been refused for.
  const bool strict =
      pass.kind == Kind::Trim || (pass.kind == Kind::Repair && progress.repair_of == "trim");
  const auto current = files.plan();
  const auto marks = files.marks();
  const auto check = knowledge_check(desk, row);

  auto judged = judge(files, row, brief, pass, value, current, marks, check, strict);
  // Written before the outcome is decided, so a refused answer is on file too, together with its
  // problems.
  files.write("stages/" + pass.name() + ".json", kept(value, text, check, judged.problems));

  std::optional<Halt> outcome;
  switch (pass.kind) {
    case Kind::Plan:
    case Kind::Review:
    case Kind::Lens:
    case Kind::Trim:
      if (judged.plan) {
        accept(files, *judged.plan, check);
        add_done(progress, pass.name());
      } else if (!progress.repaired) {
        // No halt here: the loop goes on with `repair_of` set. If a Review answer is refused, the
        // repair follows; once that is accepted, the review counts as done. Should a later Lens
        // answer be refused as well, `repaired` is already true and the take fails.
        progress.repair_of = pass.name();
      } else {
        progress.invalid = true;
        outcome = Halt::Failure{
            "Vellacord's check refused the plan, and this take's one repair is spent: " +
            words(judged.problems)};
      }
      break;
    case Kind::Repair:
      if (judged.plan) {
        accept(files, *judged.plan, check);
        // Books the pass that was being repaired, not the repair, and clears `repair_of` in the
        // same step.
        if (progress.repair_of) add_done(progress, *std::exchange(progress.repair_of, {}));
        progress.repaired = true;
      } else {
        progress.repair_of.reset();
        // The repair is spent whether or not it worked.
        progress.repaired = true;
        progress.invalid = true;
        outcome = Halt::Failure{"Vellacord's check still refused the plan after its one repair: " +
                                words(judged.problems)};
      }
      break;
    case Kind::Revise:
      if (judged.plan) {
        accept(files, *judged.plan, check);
        // Only after the plan is accepted: if accepting throws, the learner's marks are still
        // there.
        files.remove("marks.json");
      } else {
        // A refused revision doesn't use up the repair or make the take invalid. The earlier plan
        // stays in force, and the learner is back at the script gate.
        outcome = Halt::AtGate{"script", "The revision wasn't kept: " + words(judged.problems) +
                                             " Your script and your marks are as they were."};
      }
      progress.revising = false;
      break;
  }
  files.write(".vellacord/progress.json", progress);
  return outcome;
}

}  // namespace reva::video::flow
