#include "domain/classes/next_topic.hpp"

#include "base/lists.hpp"
#include "domain/classes/paths.hpp"
#include "domain/mastery/selection.hpp"

namespace reva::domain::classes {
namespace {

using placement::has_topic;
using placement::Recommendation;

using Topics = std::vector<db::Concept>;

/// The first accepted bridge that has not been taught since it was accepted.
const db::Concept* pending_bridge(Connection& db, const AcceptedPath& path, const Topics& topics) {
  if (path.recommendation.bridges.empty()) return nullptr;
  const auto history = path_history(db, path.reference.class_id);
  const auto results = completed_results(db, path.reference.class_id);

  for (const auto& bridge : path.recommendation.bridges) {
    // The history ends with `path` itself, so this always finds a revision.
    const auto accepted = std::ranges::find_if(history, [&](const AcceptedPath& revision) {
      return has_topic(revision.recommendation.bridges, bridge.id);
    });
    const bool taught = std::ranges::any_of(results, [&](const CompletedResult& result) {
      return result.slug == bridge.id && result.finished_at >= accepted->accepted_at;
    });
    const auto* topic = lists::find(topics, bridge.id, &db::Concept::slug);
    if (topic && !taught) return topic;
  }
  return nullptr;
}

/// The unfinished topics of the route whose every prerequisite is checked or set aside. A drawn
/// topic may do with most of them; a route is taught in order.
Topics open_topics(Connection& db, std::string_view course_id, const Recommendation& plan,
                   const Topics& topics) {
  const auto states = selection::states_by_slug(db, course_id);
  const auto is_met = [&](const std::string& slug) {
    return has_topic(plan.earlier_topics, slug) ||
           (states.contains(slug) && mastery::is_checked(states.at(slug)));
  };
  return lists::filter(topics, [&](const db::Concept& topic) {
    if (has_topic(plan.earlier_topics, topic.slug)) return false;
    if (mastery::is_completed(states.at(topic.slug))) return false;
    // Read strictly: with a damaged list, the topic would be taught too early.
    const auto prerequisites = db.one<db::JsonText<std::vector<std::string>>>(
        "SELECT prereqs_json FROM concepts WHERE id = ?1", topic.id);
    return std::ranges::all_of(prerequisites.value, is_met);
  });
}

auto teaching_order(const db::Concept& topic) {
  return std::tuple{!topic.brief.core, selection::phase_rank(topic.brief.phase), topic.times_picked,
                    topic.tier, topic.id};
}

std::optional<NextTopic> next_on(Connection& db, std::string_view course_id,
                                 const AcceptedPath& path) {
  const Topics topics = db::all_concepts(db, course_id);
  if (const auto* bridge = pending_bridge(db, path, topics)) {
    return NextTopic{.topic = *bridge, .is_bridge = true};
  }
  if (is_stale(path)) {
    throw Refusal("The curriculum changed. Review a new path before starting another lesson.");
  }
  const Topics open = open_topics(db, course_id, path.recommendation, topics);
  if (open.empty()) return std::nullopt;
  return NextTopic{*std::ranges::min_element(open, {}, teaching_order)};
}

/// A lesson's outcome holds its grading under "result"; a bare grading is read as well.
const Json& grading_of(const Json& outcome) {
  return json::bool_at(outcome, "/result/passed") ? json::at(outcome, "/result") : outcome;
}

bool can_bridge(const Recommendation& plan, const mastery::MasteryEntry& topic,
                const mastery::MasteryEntry& failed) {
  const bool set_aside = has_topic(plan.earlier_topics, topic.slug) ||
                         has_topic(plan.bypassed, topic.slug) ||
                         has_topic(plan.checked, topic.slug);
  return set_aside && !mastery::is_completed(topic.state) && !has_topic(plan.bridges, topic.slug) &&
         !lists::contains(plan.declined_bridges,
                          placement::BridgeDecision{topic.slug, failed.slug});
}

BridgeProposal propose(const mastery::MasteryEntry& topic, const mastery::MasteryEntry& failed,
                       const CompletedResult& result) {
  return {.topic = {topic.slug, topic.title,
                    fmt::format("Set aside on your route; {} depends on it.", failed.title)},
          .before = {failed.slug, failed.title, "The check on this topic did not pass."},
          .session_id = result.session_id,
          .score = json::number_at(grading_of(result.outcome), "/score").value_or(0)};
}

}  // namespace

std::optional<NextTopic> peek_next_concept(Connection& db, std::string_view course_id) {
  const auto path = current_path(db, course_id);
  return path ? next_on(db, course_id, *path) : std::nullopt;
}

std::optional<db::Concept> next_concept(Connection& db, std::string_view course_id,
                                        std::string_view today) {
  const auto path = current_path(db, course_id);
  if (!path) return selection::draw_from(db, today, course_id, /*revisit=*/false);

  auto next = next_on(db, course_id, *path);
  if (!next) return std::nullopt;
  selection::mark_picked(db, next->topic.id, today);
  return std::move(next->topic);
}

std::vector<BridgeProposal> bridge_proposals(Connection& db, std::string_view course_id) {
  const auto path = current_path(db, course_id);
  if (!path) return {};
  const auto topics = mastery::overview(db, course_id);
  auto prerequisites = selection::prerequisites_by_slug(db, course_id);
  const auto topic_id = [](const BridgeProposal& proposal) { return proposal.topic.id; };

  std::vector<BridgeProposal> proposals;
  for (const auto& result : completed_results(db, path->reference.class_id)) {
    const auto* failed = lists::find(topics, result.slug, &mastery::MasteryEntry::slug);
    if (!failed || json::bool_at(grading_of(result.outcome), "/passed") != false) continue;
    for (const auto& slug : prerequisites[failed->slug]) {
      const auto* topic = lists::find(topics, slug, &mastery::MasteryEntry::slug);
      if (topic && can_bridge(path->recommendation, *topic, *failed) &&
          !lists::contains(proposals, slug, topic_id)) {
        proposals.push_back(propose(*topic, *failed, result));
      }
    }
  }
  return proposals;
}

CompletedResult CompletedResult::from_row(const db::Row& row) {
  return {.session_id = row.get<std::string>(0),
          .slug = row.get<std::optional<std::string>>(1).value_or(""),
          .outcome = json::try_parse(row.bytes(2)).value_or(nullptr),
          .finished_at = row.get<std::string>(3)};
}

std::vector<CompletedResult> completed_results(Connection& db, std::string_view class_id) {
  return db.all<CompletedResult>(R"sql(
      SELECT s.id, json_extract(s.context_json, '$.selection.slug'), r.outcome_json, r.finished_at
      FROM study_sessions s JOIN study_results r ON r.session_id = s.id
      WHERE s.class_id = ?1 AND r.disposition = 'completed' ORDER BY r.finished_at DESC)sql",
                                 class_id);
}

}  // namespace reva::domain::classes
