/*
 * Finds the topics whose review is due, plans a session for the first of them and fills it with
 * questions. Planning and preparing are separate calls: plan_review settles the topic in the
 * session's selection, and prepare_review claims that session and publishes the material the way a
 * lesson is published. The questions come from the course's bundled reference or from the class's
 * previous lesson on the topic. The stored source records whether they are new to the learner.
 */
#include "subjects/engineering/review.hpp"

#include "base/lists.hpp"
#include "base/text.hpp"
#include "subjects/engineering/planning.hpp"
#include "subjects/engineering/preparation.hpp"

namespace reva::subjects::engineering {
namespace {

using classroom::StoredQuestion;
using domain::sessions::SessionKind;
using Questions = std::vector<StoredQuestion>;

/// The topics of course ?1 whose review is due on day ?2.
constexpr std::string_view due_topics = R"sql(
    FROM mastery m JOIN concepts c ON c.id = m.concept_id
    WHERE c.active = 1 AND c.focus = ?1 AND m.next_review_date <= ?2)sql";

constexpr std::size_t max_bundled_questions = 5;
/// Fewer new questions than this make too thin a check, so seen ones are asked as well.
constexpr std::size_t min_unseen_questions = 3;

// The defaults describe bundled questions that are new, so choose_material names only what
// differs.
struct Material {
  Questions questions;
  /// "bundled" or "previous_lesson".
  std::string_view origin = "bundled";
  /// Whether the previous lesson asked none of the questions.
  bool fresh = true;
};

// Prefers questions that the previous lesson did not ask. Of five bundled ones with two seen, the
// three unseen are asked and count as fresh. With three seen only two are left, so all five are
// asked and do not count as fresh. Without a previous lesson the bundled ones are taken as they
// are, even if there are none, and the caller must handle that.
Material choose_material(Questions bundled, const std::optional<Questions>& previous) {
  if (!previous) return {.questions = std::move(bundled)};
  if (bundled.empty()) return {.questions = *previous, .origin = "previous_lesson", .fresh = false};
  auto unseen = lists::filter(bundled, [&](const StoredQuestion& question) {
    // Questions are the same when their prompts are equal, so a reworded prompt counts as unseen.
    return !lists::contains(*previous, question.prompt, &StoredQuestion::prompt);
  });
  if (unseen.size() >= min_unseen_questions) return {.questions = std::move(unseen)};
  // A short bundle can still be fresh: if it holds two questions and neither was asked, 2 equals
  // 2.
  const bool fresh = unseen.size() == bundled.size();
  return {.questions = std::move(bundled), .fresh = fresh};
}

std::string recall_page(const db::Concept& topic,
                        const std::optional<generator::FallbackCourse>& reference) {
  // Without a reference lesson, or with one that lists no takeaways, the mechanisms of the topic's
  // brief become the points to recall.
  const bool has_takeaways = reference && !reference->key_takeaways.empty();
  const auto points = lists::map(has_takeaways ? reference->key_takeaways : topic.brief->mechanisms,
                                 [](const std::string& point) { return "- " + point; });
  return fmt::format(
      "## Recall before you check\n\n{}\n\n"
      "Say each of these in your own words before opening the check:\n\n{}\n",
      topic.brief->learner_outcome, text::join(points, "\n"));
}

std::string no_material_for(std::string_view topic) {
  return fmt::format("No retrieval material exists for {} yet; complete a lesson on it first.",
                     topic);
}

void publish_review(Connection& db, const PreparationLease& lease, Instant now) {
  const Session session = domain::sessions::get(db, lease.session_id);
  const auto concept_id = selection(session).concept_id;
  const auto& path = class_path(session);
  const auto topic = db::get_concept(db, concept_id);
  if (!topic) throw Refusal("the reviewed topic no longer exists");

  const auto reference =
      generator::fallback_for_slug(session.context.course.course_id, topic->slug);
  auto material = choose_material(reference ? bundled_questions(*reference) : Questions{},
                                  previous_lesson_questions(db, path.class_id, topic->slug));
  // Neither source had a question. The failure recorded for the lease speaks of "this topic",
  // while the refusal names it by title.
  if (material.questions.empty()) {
    record_failure(db, lease, no_material_for("this topic"));
    throw Refusal(no_material_for(topic->title));
  }
  // Filtering can leave gaps, so the questions are numbered anew: 2, 4 and 5 become 1, 2 and 3.
  // The index of the right choice is not affected, as the choices keep their order.
  for (std::uint64_t number = 1; auto& question : material.questions) question.id = number++;

  // The fields not named keep their defaults: a review has no exercise, resources or research
  // note, and its level is the standard one.
  publish(db, lease,
          {.concept_id = topic->id,
           .concept_title = topic->title,
           .category = topic->category,
           .title = "Review: " + topic->title,
           .markdown = recall_page(*topic, reference),
           .questions = std::move(material.questions),
           .source = std::string{material.fresh ? classroom::fresh_review_source
                                                : classroom::repeated_review_source},
           .path = path},
          {{"fresh_sample", material.fresh},
           {"kind", "retrieval"},
           {"material", material.origin},
           {"prepared_at", time::rfc3339(now)}},
          now);
}

}  // namespace

std::vector<DueTopic> review_due(Connection& db, std::string_view course_id,
                                 std::string_view today) {
  // The list and the count below share one SQL fragment, so they agree on what is due. The
  // concept's id settles equal dates, which keeps the first topic the same from call to call.
  return db.all<DueTopic>(
      fmt::format("SELECT c.id, m.next_review_date {} ORDER BY m.next_review_date, c.id",
                  due_topics),
      course_id, today);
}

std::size_t count_review_due(Connection& db, std::string_view course_id, std::string_view today) {
  return db.one<std::size_t>(fmt::format("SELECT COUNT(*) {}", due_topics), course_id, today);
}

Session plan_review(Connection& db, const classroom::ProgramRow& program, std::string_view today,
                    Instant now) {
  const Occasion occasion{.service_date = std::string{today}};
  const auto select = [&](const domain::classes::AcceptedPath&) {
    const auto due = review_due(db, program.subject_id, today);
    if (due.empty()) throw Refusal("No review is due in {} today.", program.label);
    const auto topic = db::get_concept(db, due.front().concept_id).value();
    // The start of this reason is also a marker that the test after plan_session looks for. Change
    // the two together.
    return json::to_value(
        Selection::of(topic, occasion, "spaced review due " + due.front().due_date));
  };
  Session session = plan_session(db, program, occasion, SessionKind::Retrieval, select, now);
  // plan_session may hand back a session that was already open instead of making one. Its reason
  // tells which it is: a lesson's speaks of the next topic or of an explicit revisit, and so fails
  // this test.
  if (!selection(session).reason.starts_with("spaced review")) {
    throw Refusal("Finish or discard the saved lesson before starting a review.");
  }
  return session;
}

Session prepare_review(Connection& db, std::string_view session_id, Instant now) {
  // Without a lease nothing is published, and the session is returned as it stands.
  if (const auto lease = claim(db, session_id, now)) {
    under_lease(db, *lease, [&] { publish_review(db, *lease, now); });
  }
  // Read again, because publishing has changed what is stored.
  return domain::sessions::get(db, session_id);
}

Questions bundled_questions(const generator::FallbackCourse& lesson) {
  Questions questions;
  // Counts the multiple-choice questions looked at, not those kept. If the second of six has no
  // matching answer, it still uses up its place: the result is four questions with the ids 1, 3, 4
  // and 5, and the sixth is not reached.
  std::size_t considered = 0;
  for (const auto& item : lesson.questions) {
    if (item.kind != "mcq") continue;
    if (considered == max_bundled_questions) break;
    const std::size_t position = considered++;
    auto choices = item.choices.value_or(std::vector<std::string>{});
    const auto right = classroom::matching_choices(choices, item.correct_answer);
    // A question whose answer is none of its choices is left out, so one such entry does not cost
    // the whole review.
    if (right.empty()) continue;
    // Takeaways are paired with questions by position, which is why skipped questions must keep
    // their place in the count. A question beyond the last takeaway has its own prompt as the
    // objective.
    const bool has_takeaway = position < lesson.key_takeaways.size();
    questions.push_back(
        {.id = position + 1,
         .prompt = item.prompt,
         .choices = std::move(choices),
         .correct_index = right.front(),
         .explanation = item.explanation,
         .section = "Retrieval",
         .learning_objective = has_takeaway ? lesson.key_takeaways[position] : item.prompt});
  }
  return questions;
}

std::optional<Questions> previous_lesson_questions(Connection& db, std::string_view class_id,
                                                   std::string_view slug) {
  // Reviews are told apart by the prefix of their source. Without that condition a review would be
  // compared with the questions of an earlier review instead of those of the lesson. The rowid
  // decides between versions created at the same time, in favour of the one with the higher rowid.
  const auto session_id = db.first<std::string>(R"sql(
      SELECT s.id FROM study_sessions s JOIN lesson_versions v ON v.session_id = s.id
      WHERE s.class_id = ?1 AND json_extract(s.context_json, '$.selection.slug') = ?2
        AND json_extract(v.content_json, '$.body.source') NOT LIKE 'retrieval:%'
      ORDER BY v.created_at DESC, v.rowid DESC LIMIT 1)sql",
                                                class_id, slug);
  auto lesson = session_id ? stored_lesson(db, *session_id) : std::nullopt;
  if (!lesson) return std::nullopt;
  return std::move(lesson->questions);
}

}  // namespace reva::subjects::engineering
