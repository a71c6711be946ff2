#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/languages/curriculum.hpp"
#include "domain/assessments/records.hpp"
#include "generation/lesson/records.hpp"
#include "language/grading.hpp"
#include "storage/exercises.hpp"
#include "storage/sqlite.hpp"

/// One saved lesson, from wherever the desk keeps it, as one read-only record for export.
namespace reva::lesson_export {

struct QuestionDocument {
  std::uint64_t position = 0;
  std::string prompt;
  std::string section;
  std::string objective;
  std::vector<std::string> choices;
  std::optional<std::string> correct_answer;
  std::optional<std::string> explanation;
  std::optional<std::string> your_answer;
  std::optional<std::string> result;
};
BOOST_DESCRIBE_STRUCT(QuestionDocument, (),
                      (position, prompt, section, objective, choices, correct_answer, explanation,
                       your_answer, result))

struct ExerciseDocument {
  std::string title;
  std::string instructions;
  std::optional<std::string> deliverable;
  std::optional<std::string> starter_code;
  std::vector<std::string> hints;
  std::optional<std::string> draft;
  std::optional<std::string> reflection;
  bool completed = false;
};
BOOST_DESCRIBE_STRUCT(ExerciseDocument, (),
                      (title, instructions, deliverable, starter_code, hints, draft, reflection,
                       completed))

struct LanguageDocument {
  std::string scenario;
  std::string can_do;
  std::vector<language::Phrase> phrases;
  std::vector<language::DialogueLine> dialogue;
  std::string speaking_prompt;
  std::string writing_prompt;
  std::string listen_text;
  /// What the learner wrote and said beside the check; none when nothing of it was saved.
  std::optional<language::Production> work;
};
BOOST_DESCRIBE_STRUCT(LanguageDocument, (),
                      (scenario, can_do, phrases, dialogue, speaking_prompt, writing_prompt,
                       listen_text, work))

struct LessonDocument {
  std::string file_stem;
  std::string class_label;
  std::string title;
  std::string topic;
  std::string category;
  std::string date;
  std::string status;
  /// A fraction: 0.8 for 80 %.
  std::optional<double> score;
  std::string tutor;
  /// Whether the correct answers and explanations are shown.
  bool answer_key = false;
  std::optional<std::string> research_note;
  std::vector<std::string> review_notes;
  std::string level;
  std::string markdown;
  std::vector<generator::Resource> resources;
  std::optional<ExerciseDocument> exercise;
  std::vector<QuestionDocument> questions;
  /// What the learner wrote beside the check on what they will test, change or measure, trimmed;
  /// none where they wrote nothing.
  std::optional<std::string> check_reflection;
  std::optional<LanguageDocument> language;

  /// For a spreadsheet: see `lesson_csv.hpp`.
  std::string csv() const;
};
BOOST_DESCRIBE_STRUCT(LessonDocument, (),
                      (file_stem, class_label, title, topic, category, date, status, score, tutor,
                       answer_key, research_note, review_notes, level, markdown, resources,
                       exercise, questions, check_reflection, language))

/// A question of any of the lesson formats, before the learner's answer is put beside it.
struct Question {
  std::uint64_t position = 0;
  std::string prompt;
  std::string section;
  std::string objective;
  std::vector<std::string> choices;
  std::optional<std::uint64_t> correct_index;
  std::string correct_answer;
  std::string explanation;

  static Question from_value(std::uint64_t position, const Json& value);
  /// The choice at the correct index, or else the correct answer's text.
  std::string correct_text() const;
  QuestionDocument document(bool show_answers, std::optional<std::string> your_answer) const;
};

/// "2" names the third choice, where there is one; any other answer stands as it is.
std::string answer_text(const Question& question, std::string_view answer);
/// A signed decimal number, or "Invalid lesson identity".
std::int64_t parse_id(std::string_view text);

struct RoundQuestions {
  std::vector<Question> questions;
  std::vector<std::optional<std::string>> answers;
  bool submitted = false;
};
RoundQuestions round_questions(const domain::assessments::Round& round);

/// The learner's writing and speaking as a session saved them, each value of the wrong type
/// taken as unsaved; none when they wrote nothing and did not speak.
std::optional<language::Production> saved_production(const Json& work);

ExerciseDocument exercise_document(const generator::Exercise& exercise,
                                   const std::optional<db::ExerciseView>& view);

/// The lesson that the source word ("study", "language", "classroom" or "primary") and the
/// owner's id name. Refuses with a text to show as it stands. Only reads.
LessonDocument document(Connection& db, std::string_view source, std::string_view owner_id);

}  // namespace reva::lesson_export
