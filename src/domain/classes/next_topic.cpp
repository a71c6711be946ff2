/*
 * Chooses what a class teaches next and proposes set-aside topics to bring back after a failed
 * check. `next_on` makes the choice: a pending bridge wins, and otherwise the first open topic in
 * teaching order. `peek_next_concept` only reports that choice, while `next_concept` also marks it
 * as picked. Proposals take the opposite direction, from failed checks back to the prerequisites
 * that the route left out; once accepted through `revise`, they return here as pending bridges.
 */
#include "domain/classes/next_topic.hpp"

#include "base/lists.hpp"

namespace reva::domain::classes {
namespace {

using placement::has_topic;
using placement::Recommendation;

using Topics = std::vector<db::Concept>;

// Any completed lesson on the topic counts, whatever its score. The times are compared as text,
// which follows time order only while both columns use the same format.
bool taught_since(Connection& db, const AcceptedPath& revision, std::string_view slug) {
  return db.exists(R"sql(
      SELECT 1 FROM study_sessions
      WHERE class_id = ?1 AND status = 'completed' AND finished_at >= ?2
        AND json_extract(context_json, '$.selection.slug') = ?3)sql",
                   revision.reference.class_id, revision.accepted_at, slug);
}

/// The first accepted bridge that has not been taught since it was accepted.
const db::Concept* pending_bridge(Connection& db, const AcceptedPath& path, const Topics& topics) {
  // Spares a path without bridges the reading of its whole history.
  if (path.recommendation.bridges.empty()) return nullptr;
  const auto history = path_history(db, path.reference.class_id);
  // The first revision that lists a bridge gives its time of acceptance. For a bridge added in
  // revision 3 of 5, a lesson finished between revisions 3 and 5 counts, and one finished before
  // revision 3 does not.
  for (const auto& bridge : path.recommendation.bridges) {
    // The history ends with `path` itself, so this always finds a revision.
    const auto accepted = std::ranges::find_if(history, [&](const AcceptedPath& revision) {
      return has_topic(revision.recommendation.bridges, bridge.id);
    });
    const auto* topic = lists::find(topics, bridge.id, &db::Concept::slug);
    // A bridge whose topic has left the course is passed over.
    if (topic && !taught_since(db, *accepted, bridge.id)) return topic;
  }
  return nullptr;
}

/// The unfinished topics of the route whose every prerequisite is checked or set aside. A drawn
/// topic may do with most of them; a route is taught in order.
Topics open_topics(const Recommendation& plan, const selection::CourseTopics& course) {
  const auto& states = course.states;
  // Bypassing or checking out a topic also lists it among the earlier topics, so that list is the
  // one consulted here. The `contains` test guards `at` against a prerequisite that has no state
  // in this course.
  const auto is_met = [&](const std::string& slug) {
    return has_topic(plan.earlier_topics, slug) ||
           (states.contains(slug) && mastery::is_checked(states.at(slug)));
  };
  return lists::filter(course.topics, [&](const db::Concept& topic) {
    if (has_topic(plan.earlier_topics, topic.slug)) return false;
    if (mastery::is_completed(states.at(topic.slug))) return false;
    // Read strictly: with a damaged list, the topic would be taught too early.
    if (course.unreadable_prerequisites.contains(topic.slug)) {
      throw db::DbError::invalid_curriculum(topic.slug, "its prerequisites cannot be read");
    }
    // A topic without prerequisites is open at once, since `all_of` holds for an empty list.
    return std::ranges::all_of(course.prerequisites.at(topic.slug), is_met);
  });
}

// Tuples compare from left to right and false sorts before true, so core topics come first. A core
// topic picked three times still precedes an optional one never picked; the number of picks
// decides only within the same phase. The id settles the remaining ties, which makes the choice
// repeatable. The topic's brief must be present.
auto teaching_order(const db::Concept& topic) {
  return std::tuple{!topic.brief->core, selection::phase_rank(topic.brief->phase),
                    topic.times_picked, topic.tier, topic.id};
}

// One row of the query in `failed_checks`, whose columns come in the order of these members.
struct FailedCheck {
  std::string session_id;
  std::string slug;
  double score = 0;
};
BOOST_DESCRIBE_STRUCT(FailedCheck, (), (session_id, slug, score))

/// Newest first. A lesson's outcome holds its grading under "result"; a bare one is read as well.
std::vector<FailedCheck> failed_checks(Connection& db, std::string_view class_id) {
  // `json_type` tells a real JSON false from a missing or numeric value: an outcome without
  // "passed" gives NULL and drops out, so it is not taken for a failure. A missing score is read
  // as 0.
  return db.all<FailedCheck>(R"sql(
      SELECT s.id, COALESCE(json_extract(s.context_json, '$.selection.slug'), ''),
             CAST(COALESCE(json_extract(r.outcome_json, '$.result.score'),
                           json_extract(r.outcome_json, '$.score'), 0) AS REAL)
      FROM study_sessions s JOIN study_results r ON r.session_id = s.id
      WHERE s.class_id = ?1 AND r.disposition = 'completed'
        AND COALESCE(json_type(r.outcome_json, '$.result.passed'),
                     json_type(r.outcome_json, '$.passed')) = 'false'
      ORDER BY r.finished_at DESC)sql",
                             class_id);
}

// The topic must be off the route, not completed, not a bridge already, and not declined for this
// very failed topic. A refusal given for another failed topic does not count.
bool can_bridge(const Recommendation& plan, const mastery::MasteryEntry& topic,
                const mastery::MasteryEntry& failed) {
  return is_set_aside(plan, topic.slug) && !mastery::is_completed(topic.state) &&
         !has_topic(plan.bridges, topic.slug) &&
         !lists::contains(plan.declined_bridges,
                          placement::BridgeDecision{topic.slug, failed.slug});
}

BridgeProposal propose(const mastery::MasteryEntry& topic, const mastery::MasteryEntry& failed,
                       const FailedCheck& result) {
  return {.topic = {topic.slug, topic.title,
                    fmt::format("Set aside on your route; {} depends on it.", failed.title)},
          .before = {failed.slug, failed.title, "The check on this topic did not pass."},
          .session_id = result.session_id,
          .score = result.score};
}

}  // namespace

std::optional<NextTopic> next_on(Connection& db, const AcceptedPath& path,
                                 const selection::CourseTopics& course) {
  // Comes before the staleness check, so that an accepted bridge can still be taught after the
  // course has changed.
  if (const auto* bridge = pending_bridge(db, path, course.topics)) {
    return NextTopic{.topic = *bridge, .is_bridge = true};
  }
  if (is_stale(path)) {
    throw Refusal("The curriculum changed. Review a new path before starting another lesson.");
  }
  const Topics open = open_topics(path.recommendation, course);
  // Also reached when unfinished topics remain but each of them waits for a prerequisite.
  if (open.empty()) return std::nullopt;
  return NextTopic{*std::ranges::min_element(open, {}, teaching_order)};
}

std::optional<NextTopic> peek_next_concept(Connection& db, std::string_view course_id) {
  const auto path = current_path(db, course_id);
  return path ? next_on(db, *path, selection::course_topics(db, course_id)) : std::nullopt;
}

std::optional<db::Concept> next_concept(Connection& db, std::string_view course_id,
                                        std::string_view today) {
  const auto path = current_path(db, course_id);
  // Without a class there is no route to follow, so the topic is drawn by the general selection.
  if (!path) return selection::draw_from(db, today, course_id, /*revisit=*/false);

  auto next = next_on(db, *path, selection::course_topics(db, course_id));
  if (!next) return std::nullopt;
  selection::mark_picked(db, next->topic.id, today);
  return std::move(next->topic);
}

bool is_set_aside(const Recommendation& plan, std::string_view slug) {
  return has_topic(plan.earlier_topics, slug) || has_topic(plan.bypassed, slug) ||
         has_topic(plan.checked, slug);
}

std::vector<BridgeProposal> bridge_proposals(Connection& db, std::string_view course_id) {
  const auto path = current_path(db, course_id);
  if (!path) return {};
  const auto topics = mastery::overview(db, course_id);
  // Not const, because `operator[]` below gives a failed topic without an entry an empty list.
  auto prerequisites = selection::course_topics(db, course_id).prerequisites;
  const auto topic_id = [](const BridgeProposal& proposal) { return proposal.topic.id; };

  std::vector<BridgeProposal> proposals;
  for (const auto& result : failed_checks(db, path->reference.class_id)) {
    const auto* failed = lists::find(topics, result.slug, &mastery::MasteryEntry::slug);
    // The check may concern a topic that the course no longer has.
    if (!failed) continue;
    for (const auto& slug : prerequisites[failed->slug]) {
      const auto* topic = lists::find(topics, slug, &mastery::MasteryEntry::slug);
      // Failures come newest first, so a topic needed by two failed ones is proposed for the later
      // failure. If that pair was declined, the older failure can still propose it.
      if (topic && can_bridge(path->recommendation, *topic, *failed) &&
          !lists::contains(proposals, slug, topic_id)) {
        proposals.push_back(propose(*topic, *failed, result));
      }
    }
  }
  return proposals;
}

}  // namespace reva::domain::classes
