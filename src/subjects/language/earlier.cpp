/*
 * Shows and completes the lessons kept in `language_sessions`. Both entry points load a row
 * through `session_row` and parse its stored lesson. Submission then marks the answers by
 * position, projects the completion into the programme and closes the row, all in one transaction,
 * and shares its grading and result types with the study sessions.
 */
#include "subjects/language/earlier.hpp"

#include "domain/languages/program.hpp"
#include "storage/gone.hpp"

namespace reva::language {
namespace {

struct SessionRow {
  std::string language;
  std::string level;
  std::string unit_slug;
  std::int64_t phase = 0;
  classroom::LessonStatus status{};
  std::string lesson_json;
};
BOOST_DESCRIBE_STRUCT(SessionRow, (), (language, level, unit_slug, phase, status, lesson_json))

/// The lesson, which a page may name after it left the desk: that is refused in words.
SessionRow session_row(Connection& db, std::int64_t id) {
  auto found = db.first<SessionRow>(R"sql(
    SELECT language, level, unit_slug, phase, status, lesson_json
    FROM language_sessions WHERE id = ?1)sql",
                                    id);
  if (!found) throw db::lesson_gone();
  return std::move(*found);
}

MarkedAnswers mark(const std::vector<StoredQuestion>& questions,
                   const std::vector<std::uint64_t>& answers) {
  // Answers are matched to questions by position alone, so a list of another length is refused
  // before anything is marked. A lesson of four questions needs exactly four answers.
  if (answers.size() != questions.size()) {
    throw Refusal("answer every knowledge check before submitting");
  }
  MarkedAnswers marked;
  for (std::size_t at = 0; at < questions.size(); ++at) {
    // The third argument is the question's place counted from 1, so index 0 is passed as 1; the
    // check of a study session passes the question's id there.
    marked.mark(questions[at], answers[at], at + 1);
  }
  return marked;
}

void complete(Connection& db, const SubmitSessionInput& input, double score) {
  auto response = json::to_value(input);
  // The id is already the row's key, so the stored response keeps only what the learner handed in.
  response.erase("session_id");
  db.run(R"sql(
    UPDATE language_sessions
    SET status = 'completed', score = ?2, response_json = ?3, completed_at = ?4 WHERE id = ?1)sql",
         input.session_id, score, json::write(response), now_iso());
}

}  // namespace

std::optional<LanguageLessonView> active_session_for(Connection& db, std::string_view language) {
  // `MAX` over no rows still yields one row, holding NULL, hence the optional inside `one`.
  const auto id = db.one<std::optional<std::int64_t>>(
      "SELECT MAX(id) FROM language_sessions WHERE language = ?1 AND status = 'in_progress'",
      language);
  if (!id) return std::nullopt;

  const auto row = session_row(db, *id);
  return lesson_view({std::to_string(*id), row.language, row.level, row.unit_slug, row.phase,
                      row.status, program_row(db, language).session_minutes},
                     json::read<StoredLesson>(row.lesson_json));
}

LanguageSessionResult submit_session(Connection& db, const SubmitSessionInput& input,
                                     std::string_view today) {
  Transaction write{db, Transaction::Mode::Deferred};
  const auto row = session_row(db, input.session_id);
  // The status is read in the same transaction that later sets it to completed, so a lesson that
  // is already finished isn't graded into the programme again.
  if (row.status != classroom::LessonStatus::InProgress) {
    throw Refusal("this language session is already finished");
  }
  auto marked = mark(json::read<StoredLesson>(row.lesson_json).questions, input.answers);
  const Production work{input.writing_response, input.speaking_completed, input.listened,
                        input.confidence};
  const auto outcome = project_completion(
      db, {row.language, row.level, row.unit_slug, row.phase, marked.results, work}, today);
  complete(db, input, outcome.score);
  // Read after the completion and before the commit, so that it includes this pass and a failure
  // here undoes the whole submission.
  auto progress = program_view(db, row.language, today);
  write.commit();

  return {check_result(std::to_string(input.session_id), outcome, std::move(marked.corrections),
                       std::move(progress)),
          outcome.requirement};
}

}  // namespace reva::language
