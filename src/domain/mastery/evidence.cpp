/*
 * Gathers what a learner's answers and exercises show in one course, as short lines with the
 * newest first and a count of finished exercises. The evidence lies in several groups of tables:
 * rows in courses belong to a course through their concept's focus, classroom sessions through
 * subject_id, and study sessions through their class. Each query therefore combines one branch per
 * source and limits the combined result.
 */
#include "domain/mastery/evidence.hpp"

#include <set>

#include "base/text.hpp"

namespace reva::mastery::evidence {
namespace {

// More rows are read than the 6 lines wanted because repeats are dropped afterwards. If the 20
// newest wrong answers cover only 4 distinct objectives, 4 lines result.
constexpr int wrong_answers_read = 20;
constexpr std::size_t max_misconceptions = 6;
constexpr int max_recent_lessons = 5;
constexpr int max_reflections = 3;

struct WrongAnswer {
  std::string session_date;
  std::string slug;
  std::string section;
  std::string objective;
  std::string misconception;
};
BOOST_DESCRIBE_STRUCT(WrongAnswer, (), (session_date, slug, section, objective, misconception))

std::vector<WrongAnswer> wrong_answers(Connection& db, std::string_view focus) {
  // ORDER BY and LIMIT apply to the whole union, so the newest rows are picked across the three
  // sources and not from each. attempted_at is selected only for the sort, since SQLite orders a
  // compound SELECT by its result columns. COALESCE gives an empty date when the session's context
  // names none.
  return db.all<WrongAnswer>(R"sql(
      SELECT l.session_date, c.slug, a.section, a.learning_objective, a.misconception,
             a.created_at AS attempted_at
      FROM exit_attempts a JOIN courses l ON l.id = a.course_id
      JOIN concepts c ON c.id = l.concept_id
      WHERE a.correct = 0 AND c.focus = ?1
      UNION ALL
      SELECT s.session_date, c.slug, a.section, a.learning_objective, a.misconception,
             a.attempted_at
      FROM classroom_exit_attempts a JOIN classroom_sessions s ON s.id = a.session_id
      JOIN concepts c ON c.id = a.concept_id
      WHERE a.correct = 0 AND s.subject_id = ?1
      UNION ALL
      SELECT COALESCE(json_extract(s.context_json, '$.selection.service_date'), ''), c.slug,
             a.section, a.learning_objective, a.misconception, a.attempted_at
      FROM classroom_exit_attempts a JOIN study_sessions s ON s.id = a.study_session_id
      JOIN classes k ON k.id = s.class_id JOIN concepts c ON c.id = a.concept_id
      WHERE a.correct = 0 AND k.course_id = ?1
      ORDER BY attempted_at DESC LIMIT ?2)sql",
                             focus, wrong_answers_read);
}

std::string what_was_asked(const WrongAnswer& answer) {
  const auto section = text::trim(answer.section);
  const auto objective = text::trim(answer.objective);
  if (section.empty() && objective.empty()) return "unspecified learning objective";
  // At least one of the two is empty here, so printing both side by side shows the other without a
  // stray colon.
  if (section.empty() || objective.empty()) return fmt::format("{}{}", section, objective);
  return fmt::format("{}: {}", section, objective);
}

std::string describe(const WrongAnswer& answer) {
  auto line = fmt::format("{} {}: {}", answer.session_date, answer.slug, what_was_asked(answer));
  // A wrong answer without a recorded misconception still gives a line, just without this ending.
  if (const auto belief = text::non_blank(answer.misconception)) {
    line += "; misconception: " + *belief;
  }
  return line;
}

}  // namespace

std::vector<std::string> misconceptions(Connection& db, std::string_view focus) {
  std::vector<std::string> lines;
  std::set<std::pair<std::string, std::string>> seen;
  for (const WrongAnswer& answer : wrong_answers(db, focus)) {
    // Rows arrive newest first, so the first insert for a concept and objective keeps the latest
    // attempt and later ones are skipped. The section is not part of the key: the same objective
    // missed in two sections gives one line.
    if (seen.emplace(answer.slug, answer.objective).second) lines.push_back(describe(answer));
    if (lines.size() == max_misconceptions) break;
  }
  return lines;
}

std::vector<std::string> recent_lessons(Connection& db, std::string_view focus) {
  // A classroom session must be completed to appear, and sorts by its start when it has no
  // completion time. Rows from courses appear whatever their state, sorted by generated_at.
  return db.all<std::string>(R"sql(
      SELECT l.session_date || ': ' || c.title, l.generated_at AS occurred_at
      FROM courses l JOIN concepts c ON c.id = l.concept_id WHERE c.focus = ?1
      UNION ALL
      SELECT session_date || ': ' || title, COALESCE(completed_at, started_at)
      FROM classroom_sessions WHERE subject_id = ?1 AND status = 'completed'
      ORDER BY occurred_at DESC LIMIT ?2)sql",
                             focus, max_recent_lessons);
}

std::vector<std::string> reflections(Connection& db, std::string_view focus) {
  // A NULL reflection fails the trim test just as a blank one does. A classroom session's concept
  // comes from its JSON payload, and the inner join drops the draft when no concept matches.
  return db.all<std::string>(R"sql(
      SELECT l.session_date || ' ' || c.slug || ': ' || d.reflection, d.updated_at AS written_at
      FROM exercise_drafts d JOIN courses l ON l.id = d.course_id
      JOIN concepts c ON c.id = l.concept_id
      WHERE c.focus = ?1 AND d.completed = 1 AND trim(d.reflection) <> ''
      UNION ALL
      SELECT s.session_date || ' ' || c.slug || ': ' || d.reflection, d.updated_at
      FROM exercise_drafts d JOIN classroom_sessions s ON s.id = d.classroom_session_id
      JOIN concepts c ON c.id = CAST(json_extract(s.payload_json, '$.concept_id') AS INTEGER)
      WHERE s.subject_id = ?1 AND d.completed = 1 AND trim(d.reflection) <> ''
      ORDER BY written_at DESC LIMIT ?2)sql",
                             focus, max_reflections);
}

std::int64_t completed_exercises(Connection& db, std::string_view focus) {
  // Drafts without a reflection count too, so the total can exceed what reflections() could list.
  // COUNT gives 0 and not NULL when nothing matches, so the sum is a number even for a course
  // without exercises.
  return db.one<std::int64_t>(R"sql(
      SELECT (SELECT COUNT(*) FROM exercise_drafts d JOIN courses l ON l.id = d.course_id
              JOIN concepts c ON c.id = l.concept_id WHERE d.completed = 1 AND c.focus = ?1)
           + (SELECT COUNT(*) FROM exercise_drafts d
              JOIN classroom_sessions s ON s.id = d.classroom_session_id
              WHERE d.completed = 1 AND s.subject_id = ?1))sql",
                              focus);
}

}  // namespace reva::mastery::evidence
