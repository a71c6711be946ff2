/*
 * Turns an enrolment draft into a proposed route through its course. The draft's entry choice
 * first becomes a start stage, taken from the finished check, the declared starting point or the
 * beginning of the course, and that stage is then capped by the learner's goal. What lies before
 * it is set aside, by level for languages and by topic for other subjects, where prerequisites of
 * later work also become refreshers. The digest comes last, once the record is filled. The
 * remaining functions answer questions about a finished plan's lists.
 */
#include "domain/placement/recommendation.hpp"

#include <set>

#include "base/crypto.hpp"
#include "base/lists.hpp"
#include "domain/enrollment/options.hpp"
#include "domain/placement/attempt.hpp"
#include "domain/placement/stages.hpp"

namespace reva::domain::placement {
namespace {

using catalog::CourseDefinition;
using enrollment::EnrollmentDraft;

/// Where the learner's entry route leads, and on what grounds.
struct Start {
  Route route = Route::Foundations;
  // An index into the course's entry points. After a check with every stage demonstrated it equals
  // their number, so it must be capped before it is used to index.
  std::size_t stage = 0;
  std::vector<std::string> familiar;
  std::vector<CriterionResult> criteria;
  std::optional<std::string> attempt_id;
};

std::string explanation_of(const CourseDefinition& course, const Start& start) {
  switch (start.route) {
    case Route::Foundations:
      return "Begin with the introductory material. Familiar topics can be revisited or checked "
             "later.";
    case Route::Manual:
      return "Your declared starting point sets this provisional route. Earlier material remains "
             "available; this choice does not award grades or mastery.";
    case Route::Diagnostic: {
      std::set<std::string> sampled;
      // A set, because several criteria share one stage.
      for (const auto& result : start.criteria) sampled.insert(result.entry_point);
      return fmt::format(
          "The check sampled {}. Your lessons begin at the first stage you did not fully "
          "demonstrate, and anything missed earlier becomes a refresher before the work that "
          "depends on it.",
          sampled_stages(course, sampled));
    }
  }
  std::unreachable();
}

// The count matters as much as the verdicts: a stage that was not sampled gives an empty list,
// which all_of alone would accept. Results are merged by criterion, so a follow-up on the same
// criterion changes a verdict here and not the count.
bool is_demonstrated(std::string_view stage, const std::vector<CriterionResult>& results) {
  const auto sampled = lists::filter(
      results, [&](const CriterionResult& result) { return result.entry_point == stage; });
  return sampled.size() == questions_per_stage &&
         std::ranges::all_of(sampled, &CriterionResult::passed);
}

Start start_from_check(Connection& db, const CourseDefinition& course,
                       const EnrollmentDraft& draft) {
  const auto attempt = latest(db, draft.id);
  const Frozen frozen = context(attempt);
  if (attempt.status != assessments::AttemptStatus::Completed) {
    throw Refusal("finish the diagnostic or choose another entry route before reviewing the path");
  }
  // A completed check counts only while the draft still matches the context frozen with it;
  // otherwise its verdicts would steer a different goal or course.
  if (!matches_draft(draft, frozen)) {
    throw Refusal(
        "the setup, goal or diagnostic bank changed; complete a new check or choose a manual "
        "starting point");
  }

  Start start{
      .route = Route::Diagnostic, .criteria = criteria(attempt.rounds), .attempt_id = attempt.id};
  // Counts the unbroken run of demonstrated stages from the beginning. With the first two
  // demonstrated, the third missed and the fourth demonstrated, the start is index 2, and the
  // fourth stage does not move it.
  for (const auto& stage : course.entry_points) {
    if (!is_demonstrated(stage.id, start.criteria)) break;
    ++start.stage;
  }
  return start;
}

Start start_of(Connection& db, const CourseDefinition& course, const EnrollmentDraft& draft) {
  const auto& entry = draft.configuration.entry;
  if (std::holds_alternative<enrollment::DiagnosticEntry>(entry)) {
    return start_from_check(db, course, draft);
  }
  if (const auto* manual = std::get_if<enrollment::ManualEntry>(&entry)) {
    const auto stage = enrollment::stage_index(course, manual->entry_point);
    if (!stage) throw Refusal("unknown course starting point");
    return {.route = Route::Manual, .stage = *stage, .familiar = manual->familiar_competencies};
  }
  // Any other entry takes the defaults of Start: the Foundations route from stage 0.
  return {};
}

// Needs a stage no greater than the number of entry points, which the cap in the caller ensures.
// Start stage 2 sets levels 0 and 1 aside. Languages get no refreshers.
void set_levels_aside(Recommendation& plan, const CourseDefinition& course, const Start& start) {
  for (const auto& level : std::span{course.entry_points}.first(start.stage)) {
    plan.earlier_topics.push_back({level.id, level.label + " introductory material",
                                   "A provisional band preference; listening, speaking and writing "
                                   "remain separately assessed."});
  }
}

// Works in two passes, since a topic's dependants may come after it: the first sorts topics and
// collects prerequisites, the second picks refreshers from what was set aside.
void set_topics_aside(Recommendation& plan, const CourseDefinition& course, const Start& start) {
  const auto snapshot = enrollment::course_snapshot(course.id);
  // Holds views into the snapshot's text, so the snapshot has to outlive it.
  std::set<std::string_view> needed;
  for (const auto& topic : snapshot->topics) {
    const auto stage = topic.phase ? enrollment::stage_index(course, *topic.phase) : std::nullopt;
    // A topic without a phase, or with one the course does not list, counts as on the route. Just
    // the direct prerequisites of topics on the route are collected.
    if (!stage || *stage >= start.stage) {
      needed.insert(topic.prereqs.begin(), topic.prereqs.end());
    } else if (lists::contains(start.familiar, topic.slug)) {
      plan.earlier_topics.push_back({topic.slug, topic.title, "Declared familiar; not assessed."});
    } else {
      plan.earlier_topics.push_back({topic.slug, topic.title,
                                     "Earlier material remains available for optional review; no "
                                     "completion credit is awarded."});
    }
  }

  // Competencies are matched against topic slugs. A passed criterion spares the learner the
  // refresher; a declared familiarity does not, as it was not assessed.
  for (const auto& result : start.criteria) {
    if (result.passed()) needed.erase(result.competency);
  }
  // Walking the earlier topics keeps the refreshers in their order, and leaves out prerequisites
  // that are on the route themselves and will be taught anyway.
  for (const auto& topic : plan.earlier_topics) {
    if (!needed.contains(topic.id)) continue;
    plan.refreshers.push_back(
        {topic.id, topic.label,
         "An upcoming topic depends on this earlier material; check it before dependent work."});
  }
}

}  // namespace

bool has_topic(const std::vector<PathTopic>& topics, std::string_view id) {
  return lists::contains(topics, id, &PathTopic::id);
}

bool is_due_refresher(const Recommendation& plan, std::string_view id) {
  return has_topic(plan.refreshers, id) && !has_topic(plan.checked, id) &&
         !has_topic(plan.bypassed, id) && !has_topic(plan.bridges, id);
}

std::size_t due_refreshers(const Recommendation& plan) {
  return std::ranges::count_if(
      plan.refreshers, [&](const PathTopic& topic) { return is_due_refresher(plan, topic.id); });
}

std::size_t set_aside(const Recommendation& plan) {
  // Keyed by id, so a topic that is in both the earlier and the bypassed list counts once.
  std::set<std::string_view> off_route;
  for (const auto* list : {&plan.earlier_topics, &plan.bypassed, &plan.checked}) {
    for (const auto& topic : *list) {
      if (!is_due_refresher(plan, topic.id) && !has_topic(plan.bridges, topic.id)) {
        off_route.insert(topic.id);
      }
    }
  }
  return off_route.size();
}

Recommendation recommend_in_transaction(Connection& db, std::string_view draft_id,
                                        std::uint32_t expected_revision) {
  const EnrollmentDraft draft = checked_draft(db, draft_id, expected_revision);
  const auto& course = enrollment::known_course(draft.course.course_id);
  Start start = start_of(db, course, draft);
  // Keeps the start within the learner's goal, whether it came from a check or a manual choice,
  // and must precede the indexing below.
  start.stage =
      std::min(start.stage, enrollment::last_stage_index(course, draft.configuration.goal));

  Recommendation plan{.draft_id = draft.id,
                      .draft_revision = draft.revision,
                      .course = draft.course,
                      .route = start.route,
                      .entry_point = course.entry_points[start.stage].id,
                      .entry_label = course.entry_points[start.stage].label,
                      .explanation = explanation_of(course, start),
                      .criteria = start.criteria,
                      .required_outcome = course.outcome,
                      .assessment_attempt_id = start.attempt_id};
  if (course.kind == catalog::SubjectKind::Language) {
    set_levels_aside(plan, course, start);
  } else {
    set_topics_aside(plan, course, start);
  }
  // Hashes the whole record before its id is set, so the id changes with any other field, the
  // draft revision included. A field filled after this point would not be covered.
  plan.id = "recommendation-" + crypto::sha256_hex(json::write(plan));
  return plan;
}

Recommendation recommend(Connection& db, std::string_view draft_id,
                         std::uint32_t expected_revision) {
  // One transaction around the several reads, so that the draft and its check are seen in the same
  // state.
  const Transaction read{db, Transaction::Mode::Deferred};
  return recommend_in_transaction(db, draft_id, expected_revision);
}

}  // namespace reva::domain::placement
