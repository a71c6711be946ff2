/*
 * Applies one change to the route of an accepted path and stores the result as a new revision,
 * leaving the older revision rows alone. `revise` loads the current path, `PlanEditor` edits a
 * copy of its plan, and comparing the two plans as JSON tells whether anything changed. The same
 * edit is replayed on the previous revision to recognise a request that has already succeeded. An
 * edit must therefore depend only on the plan, the topics and the request; a random id or a time
 * in it would break that comparison.
 */
#include "domain/classes/changes.hpp"

#include "base/crypto.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "domain/mastery/mastery.hpp"

namespace reva::domain::classes {
namespace {

using mastery::MasteryEntry;
using placement::BridgeDecision;
using placement::PathTopic;
using placement::Recommendation;

/// Edits a plan, given the course's topics as the learner stands with them.
class PlanEditor {
 public:
  // The plan is held by reference and edited in place, so it must outlive the editor.
  PlanEditor(Recommendation& plan, std::vector<MasteryEntry> topics)
      : plan_(plan), topics_(std::move(topics)) {}

  // A topic that is already bypassed is passed over. One that is already among the earlier topics
  // keeps its entry and reason there, since `add` does not replace. A completed topic refuses the
  // whole change, including the slugs before it, because only a copy of the plan was edited.
  void operator()(const Bypass& change) {
    for (const auto& slug : change.topics) {
      const auto& topic = find(slug);
      if (mastery::is_completed(topic.state)) {
        throw Refusal("{} is already completed here; there is nothing to bypass.", topic.title);
      }
      if (add(plan_.bypassed, topic,
              "Bypassed by choice; not assessed and not counted as coverage.")) {
        add(plan_.earlier_topics, topic, "Bypassed by choice; available for voluntary study.");
      }
    }
  }

  // Clears the three lists that `is_set_aside` reads; an entry left in one of them would keep the
  // topic off the route.
  void operator()(const Include& change) {
    for (const auto& slug : change.topics) {
      const auto& topic = find(slug);
      remove(plan_.earlier_topics, topic);
      remove(plan_.bypassed, topic);
      remove(plan_.checked, topic);
    }
  }

  void operator()(const CheckOut& change) {
    // A challenge knows that it was applied by finding its attempt's id in this text.
    const auto reason = fmt::format(
        "Prior knowledge checked by unit challenge {}; not completed here.", change.attempt_id);
    for (const auto& slug : change.topics) {
      const auto& topic = find(slug);
      // Completed or already checked topics are skipped, not refused as in a bypass, so a
      // challenge that covers a mix of topics still applies to the rest.
      if (mastery::is_completed(topic.state) || !add(plan_.checked, topic, reason)) continue;
      remove(plan_.bypassed, topic);
      add(plan_.earlier_topics, topic, "Prior knowledge checked; available for voluntary study.");
    }
  }

  // Accepting withdraws an earlier refusal of the same pair. The topic stays on its set-aside
  // lists and is taught through the list of bridges instead.
  void operator()(const AcceptBridge& change) {
    const auto& topic = find(change.topic);
    const auto& before = find(change.before);
    add(plan_.bridges, topic, fmt::format("Bridge before {}.", before.title));
    std::erase(plan_.declined_bridges, BridgeDecision{topic.slug, before.slug});
  }

  void operator()(const DeclineBridge& change) {
    // Both slugs go through `find`, so a decision about an unknown topic is refused. It covers
    // just this pair: declining A before B says nothing about A before C.
    const BridgeDecision decision{find(change.topic).slug, find(change.before).slug};
    if (!lists::contains(plan_.declined_bridges, decision)) {
      plan_.declined_bridges.push_back(decision);
    }
  }

 private:
  // The reference points into `topics_` and is good for as long as the editor lives.
  const MasteryEntry& find(std::string_view slug) const {
    const auto* topic = lists::find(topics_, slug, &MasteryEntry::slug);
    if (!topic) throw Refusal("{} is not a topic of this course.", text::quoted(slug));
    return *topic;
  }

  /// False if the list already has the topic.
  static bool add(std::vector<PathTopic>& list, const MasteryEntry& topic, std::string reason) {
    if (placement::has_topic(list, topic.slug)) return false;
    list.push_back({topic.slug, topic.title, std::move(reason)});
    return true;
  }

  static void remove(std::vector<PathTopic>& list, const MasteryEntry& topic) {
    std::erase_if(list, [&](const PathTopic& listed) { return listed.id == topic.slug; });
  }

  Recommendation& plan_;
  std::vector<MasteryEntry> topics_;
};

/// The edited plan, or nothing when the change leaves it as it is.
std::optional<Recommendation> apply_change(Connection& db, const Recommendation& plan,
                                           const RevisePath& input) {
  // The original stays untouched, to be compared with the edited copy below.
  Recommendation edited = plan;
  std::visit(PlanEditor{edited, mastery::overview(db, input.course_id)}, input.change);
  if (json::same(edited, plan)) return std::nullopt;
  return edited;
}

/// Whether this very request made the current revision, and its answer was lost.
bool is_repeat(Connection& db, const AcceptedPath& current, const RevisePath& input) {
  // A repeat names the revision before the current one: with revision 5 current, it expects 4.
  // Revision 4 is then edited again, and the request is a repeat only if the result equals plan 5.
  if (current.revision - 1 != input.expected_revision) return false;
  const auto before = revision_by_number(db, current.reference.class_id, input.expected_revision);
  if (!before) return false;
  try {
    const auto edited = apply_change(db, before->recommendation, input);
    return edited && json::same(*edited, current.recommendation);
  } catch (const Refusal&) {
    // The edit may no longer apply, for example when a topic to be bypassed has been completed
    // since. The request then counts as new, and `revise` refuses it for its outdated revision
    // number.
    return false;
  }
}

AcceptedPath revisable_path(Connection& db, std::string_view course_id) {
  if (enrollment::known_course(course_id).kind == catalog::SubjectKind::Language) {
    throw Refusal("Language paths change through their starting band and target level.");
  }
  auto path = current_path(db, course_id);
  if (!path) throw Refusal("Accept a learning path before revising it.");
  // The edit looks topics up in the course as it is now, so a plan made for other material is
  // refused first.
  if (is_stale(*path)) {
    throw Refusal("The curriculum changed. Review a new path before revising this one.");
  }
  return std::move(*path);
}

}  // namespace

AcceptedPath revise(Connection& db, const RevisePath& input, Instant now) {
  Transaction write{db};
  AcceptedPath path = revisable_path(db, input.course_id);
  // Must come before the revision check, which would refuse a repeat for naming the previous
  // revision.
  if (is_repeat(db, path, input)) return path;
  if (path.revision != input.expected_revision) {
    throw Refusal("The path changed. Review the current revision before revising it.");
  }
  auto plan = apply_change(db, path.recommendation, input);
  if (!plan) throw Refusal("That change would leave the route as it is.");

  // Class id, fingerprint and configuration carry over from the current path, and so does the
  // recommendation's own id, which `earlier_acceptance` searches for. Only the revision's id,
  // number, plan and time are new.
  path.reference.path_revision_id = crypto::identifier("path");
  ++path.revision;
  path.recommendation = std::move(*plan);
  path.accepted_at = time::rfc3339(now);
  store_revision(db, path);
  // Moves the class to the new revision in the transaction that stored it, so the class does not
  // point at a missing row.
  db.run("UPDATE classes SET active_path_revision_id = ?2, updated_at = ?3 WHERE id = ?1",
         path.reference.class_id, path.reference.path_revision_id, path.accepted_at);
  write.commit();
  return path;
}

}  // namespace reva::domain::classes
