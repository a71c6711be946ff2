/*
 * Builds one LessonDocument from whichever of four stores holds the lesson. document() picks the
 * builder by source name; the builder loads the stored record, throws when there is none, decodes
 * the JSON inside it and settles whether the answer key is shown. The study, language and
 * classroom builders pass their questions through Question, which leaves out the key unless told
 * to show it, while the primary builder fills the question documents directly. Learners' answers
 * travel in a list beside the questions and are matched to them by index, so the two must stay in
 * step.
 */
#include "portability/lesson_document.hpp"

#include "base/error.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "catalog/catalog.hpp"
#include "domain/assessments/engine.hpp"
#include "domain/programs/program_row.hpp"
#include "domain/sessions/leases.hpp"
#include "domain/sessions/lifecycle.hpp"
#include "domain/sessions/session.hpp"
#include "language/stored_lesson.hpp"
#include "portability/names.hpp"
#include "storage/concepts.hpp"
#include "storage/gone.hpp"
#include "storage/legacy_lessons.hpp"
#include "subjects/engineering/exercise.hpp"
#include "subjects/engineering/lesson.hpp"

namespace reva::lesson_export {
namespace {

namespace sessions = domain::sessions;
namespace assessments = domain::assessments;

// A missing key and a value that is not a text both read as an empty string, so callers cannot
// tell the two apart.
std::string string_at(const Json& value, std::string_view key) {
  const auto found = value.find(key);
  return found != value.end() && found->is_string() ? found->get<std::string>() : std::string{};
}

/// A stored record, or the reader's own words on why it is not one.
template <class T>
T stored(const Json& value) {
  try {
    return json::from_value<T>(value);
  } catch (const json::Error& error) {
    throw Refusal(std::string{error.what()});
  }
}

template <class T>
T stored(std::string_view text) {
  // Callers with raw text wrap it in a string_view, which matches this overload exactly and keeps
  // the call apart from the one for parsed values.
  try {
    return json::read<T>(text);
  } catch (const json::Error& error) {
    throw Refusal(std::string{error.what()});
  }
}

/// A reflection as written, or none where it is not a text or holds nothing but white space.
std::optional<std::string> written_reflection(const Json& work) {
  // Work that is not an object is handled like an object without a reflection, so callers may pass
  // an empty value when nothing was saved.
  const auto found = work.is_object() ? work.find("reflection") : work.end();
  if (found == work.end() || !found->is_string()) return std::nullopt;
  auto reflection = text::trimmed(found->get<std::string>());
  if (reflection.empty()) return std::nullopt;
  return reflection;
}

// "in_progress" is shown as "in progress".
std::string shown_status(std::string_view status) { return text::replace_all(status, "_", " "); }

/// The documents of questions, each beside the answer at its position.
std::vector<QuestionDocument> documents(const std::vector<Question>& questions, bool answer_key,
                                        const std::vector<std::optional<std::string>>& answers) {
  std::vector<QuestionDocument> made;
  for (std::size_t at = 0; at < questions.size(); ++at) {
    // A list of answers shorter than the questions leaves the rest unanswered, so an empty list is
    // a valid way to say that no answers are at hand.
    made.push_back(
        questions[at].document(answer_key, at < answers.size() ? answers[at] : std::nullopt));
  }
  return made;
}

// Each typed question is turned back into JSON so that Question::from_value is the single reader
// for lesson questions and assessment items alike. Positions start at 1, as the list's size is
// read before each question is added.
template <class StoredQuestion>
std::vector<Question> questions_of(const std::vector<StoredQuestion>& stored) {
  std::vector<Question> questions;
  for (const auto& question : stored) {
    questions.push_back(Question::from_value(questions.size() + 1, json::to_value(question)));
  }
  return questions;
}

LanguageDocument language_document(const language::StoredLesson& lesson, const Json& work) {
  return {.scenario = lesson.scenario,
          .can_do = lesson.can_do,
          .phrases = lesson.phrases,
          .dialogue = lesson.dialogue,
          .speaking_prompt = lesson.speaking_prompt,
          .writing_prompt = lesson.writing_prompt,
          .listen_text = lesson.listen_text,
          .work = saved_production(work)};
}

// The lesson's own record comes first, "agent" before "runner"; the programme's present agent is
// named only when neither holds a text.
std::string tutor_of(const Json& provenance, const classroom::ProgramRow& program) {
  for (const auto* key : {"agent", "runner"}) {
    const auto found = provenance.find(key);
    if (found != provenance.end() && found->is_string()) return found->get<std::string>();
  }
  return program.agent;
}

// The score sits one level down: {"result": {"score": 0.8}} gives 0.8. A missing result, a part of
// another shape or a score that is not a number gives none, so the export goes on without a score.
std::optional<double> score_of(const std::optional<sessions::SessionResult>& result) {
  if (!result || !result->outcome.is_object()) return std::nullopt;
  const auto inner = result->outcome.find("result");
  if (inner == result->outcome.end() || !inner->is_object()) return std::nullopt;
  const auto score = inner->find("score");
  if (score == inner->end() || !score->is_number()) return std::nullopt;
  return score->get<double>();
}

// Joins the prepared lesson with the learner's saved work and the latest exit check. A session
// whose lesson has not been prepared is refused before anything else is read.
LessonDocument study(Connection& db, std::string_view session_id) {
  const auto session = sessions::get(db, session_id);
  const auto lesson = sessions::lesson(db, session_id);
  if (!lesson) {
    throw Refusal("This lesson has not been prepared yet, so there is nothing to export.");
  }
  const auto& course_id = session.context.course.course_id;
  const auto& subject = classroom::subject(course_id);
  const auto program = classroom::program_row(db, course_id);
  const auto& selection = session.context.selection;
  // The date stays empty when the selection is not an object or names no service date.
  const std::string date = selection.is_object() ? string_at(selection, "service_date") : "";

  // Stays empty, with submitted false, when there is no exit check or it has no rounds yet.
  // Otherwise the last round of the latest attempt is used.
  RoundQuestions round;
  if (const auto attempt = assessments::latest(
          db, {assessments::OwnerKind::StudySession, session.id}, assessments::Purpose::ExitCheck);
      attempt && !attempt->rounds.empty()) {
    round = round_questions(attempt->rounds.back());
  }
  const auto score = score_of(sessions::result(db, session.id));
  using sessions::Status;
  // The key opens when the round was submitted or the session is over. A skipped session counts as
  // over, so its key is shown even if no answer was ever submitted.
  const bool finished = session.status == Status::Completed || session.status == Status::Skipped;
  LessonDocument document{
      .file_stem = file_stem(program.short_code, date, lesson->content.title),
      .class_label = program.label,
      .title = lesson->content.title,
      .date = date,
      .status = session.status == Status::Completed ? "completed"
                : session.status == Status::Skipped ? "skipped"
                                                    : "in progress",
      .score = score,
      .tutor = tutor_of(lesson->content.provenance, program),
      .answer_key = round.submitted || finished,
  };
  const auto& body = lesson->content.body;
  // The subject's kind decides which type the stored body is decoded as. A body that does not fit
  // that type ends the export with a refusal.
  if (subject.kind == catalog::SubjectKind::Language) {
    const auto stored_lesson = stored<language::StoredLesson>(body);
    document.topic = stored_lesson.scenario;
    document.category = stored_lesson.phase_label;
    document.level = "standard";
    document.markdown = stored_lesson.markdown;
    // Without a round, the lesson's own questions stand in. The answers are then empty as well,
    // because round_questions fills both lists together, so each question appears unanswered.
    if (round.questions.empty()) round.questions = questions_of(stored_lesson.questions);
    document.language =
        language_document(stored_lesson, json::to_value(session.checkpoint.body.work));
  } else {
    const auto stored_lesson = stored<classroom::StoredEngineeringLesson>(body);
    document.topic = stored_lesson.concept_title;
    document.category = stored_lesson.category;
    document.research_note = stored_lesson.research_note;
    document.review_notes = stored_lesson.review_notes;
    document.level = stored_lesson.level;
    document.markdown = stored_lesson.markdown;
    document.resources = stored_lesson.resources;
    if (round.questions.empty()) round.questions = questions_of(stored_lesson.questions);
    if (stored_lesson.exercise) {
      // The lesson supplies the text of the exercise, and the view read by session id adds the
      // learner's draft, reflection and completion.
      document.exercise = exercise_document(*stored_lesson.exercise,
                                            subjects::engineering::exercise_view(db, session.id));
    }
    document.check_reflection = written_reflection(json::to_value(session.checkpoint.body.work));
  }
  // Has to come after both branches, since either may have put the lesson's own questions into the
  // round.
  document.questions = documents(round.questions, document.answer_key, round.answers);
  return document;
}

/// The class of a lesson of an earlier build, as its document names it. Such a lesson is listed
/// and opened whether or not its class still has a programme on this desk, as a language studied
/// before the classroom may lack one, so it is named by its programme where it has one, else by
/// the catalogue, else by its key.
std::string earlier_class_label(std::string_view key, std::optional<std::string> program_label) {
  if (program_label) return std::move(*program_label);
  const auto* listed = catalog::course(key);
  return listed ? listed->label : std::string{key};
}

// The id is parsed before the query, so a malformed id is refused as such and only a well-formed
// one with no row is reported as gone.
LessonDocument language_session(Connection& db, std::string_view owner_id) {
  const auto id = parse_id(owner_id);
  // The LEFT JOIN keeps a lesson whose language has no programme, with a null label that
  // earlier_class_label then replaces; an inner join would make such a lesson look gone.
  const auto row =
      db.first<std::tuple<std::string, std::optional<std::string>, std::string, std::string,
                          std::optional<double>, std::string, std::string>>(
          R"sql(SELECT s.language, p.label, s.session_date, s.status, s.score, s.lesson_json,
                    s.response_json
             FROM language_sessions s LEFT JOIN classroom_programs p ON p.subject_id = s.language
             WHERE s.id = ?1)sql",
          id);
  if (!row) throw db::lesson_gone();
  const auto& [language, program_label, date, status, score, lesson_json, response_json] = *row;
  const auto label = earlier_class_label(language, program_label);
  // Unreadable response text counts as no saved work, whereas an unreadable lesson below refuses
  // the export, as there would be nothing to show.
  const auto response = json::try_parse(response_json);
  const auto lesson = stored<language::StoredLesson>(std::string_view{lesson_json});
  // Only "completed" opens the key here; under any other status the correct answers and
  // explanations are left out. No answers are passed on for this source, so the questions carry no
  // result either way.
  const bool answer_key = status == "completed";
  return {.file_stem = file_stem(language, date, lesson.title),
          .class_label = label,
          .title = lesson.title,
          .topic = lesson.scenario,
          .category = lesson.phase_label,
          .date = date,
          .status = shown_status(status),
          .score = score,
          .answer_key = answer_key,
          .level = "standard",
          .markdown = lesson.markdown,
          .questions = documents(questions_of(lesson.questions), answer_key, {}),
          .language = language_document(lesson, response.value_or(Json{}))};
}

struct LegacyClassroomRow {
  std::string label;
  std::string short_code;
  std::string session_date;
  std::string status;
  std::optional<double> score;
  std::string payload_json;
  std::optional<std::string> response_json;
  // SQLite has no boolean column type, so the flag is read as an integer; classroom_session takes
  // any value but zero as completed.
  std::int64_t exercise_completed = 0;
  std::optional<std::string> exercise_reflection;
};
// The members are listed in the same order as the columns selected in classroom_session. A new
// column has to be added to the struct, to this list and to the query.
BOOST_DESCRIBE_STRUCT(LegacyClassroomRow, (),
                      (label, short_code, session_date, status, score, payload_json, response_json,
                       exercise_completed, exercise_reflection))

/// The k-th answer of a legacy response, as a choice's number.
std::vector<std::optional<std::string>> legacy_answers(const std::optional<std::string>& response,
                                                       const std::vector<Question>& questions) {
  std::vector<std::optional<std::string>> answers;
  const auto value = response ? json::try_parse(*response) : std::nullopt;
  // A response that is absent, unreadable or without an array of answers gives an empty list,
  // which documents() reads as nothing answered.
  if (!value || !value->is_object() || !value->contains("answers") ||
      !(*value)["answers"].is_array()) {
    return answers;
  }
  for (const auto& element : (*value)["answers"]) {
    // Each pass adds exactly one entry, so the size of the list is also the index of the question
    // being answered.
    const auto at = answers.size();
    if (element.is_number_unsigned() && at < questions.size()) {
      // The number goes through answer_text as digits to become the choice's wording: 2 becomes
      // "2" and then the third choice. Question::document needs that wording, as it compares
      // texts.
      answers.push_back(answer_text(questions[at], std::to_string(element.get<std::uint64_t>())));
    } else {
      // An entry that is no usable number still takes its place. In [0, null, 1] the 1 must stay
      // with the third question, and skipping the null would move it to the second.
      answers.push_back(std::nullopt);
    }
  }
  return answers;
}

LessonDocument classroom_session(Connection& db, std::string_view owner_id) {
  const auto id = parse_id(owner_id);
  const auto row = db.first<LegacyClassroomRow>(
      R"sql(SELECT p.label, p.short_code, s.session_date, s.status, s.score,
                    s.payload_json, s.response_json, s.exercise_completed, s.exercise_reflection
             FROM classroom_sessions s JOIN classroom_programs p ON p.subject_id = s.subject_id
             WHERE s.id = ?1)sql",
      id);
  if (!row) throw db::lesson_gone();
  const auto lesson =
      stored<classroom::StoredEngineeringLesson>(std::string_view{row->payload_json});
  const bool answer_key = row->status == "completed";
  std::optional<ExerciseDocument> exercise;
  if (lesson.exercise) {
    // No view is passed, so only the exercise's text is filled here. The learner's part follows
    // from two places: the draft from the draft store under this session's id, the reflection and
    // completion from the row itself.
    exercise = exercise_document(*lesson.exercise, std::nullopt);
    exercise->draft = db::get_exercise_draft(db, {.classroom_session_id = id});
    exercise->reflection = row->exercise_reflection.value_or("");
    exercise->completed = row->exercise_completed != 0;
  }
  const auto questions = questions_of(lesson.questions);
  // The same response is read again for the check's reflection; if it cannot be parsed, the empty
  // value below gives no reflection.
  const auto response = row->response_json ? json::try_parse(*row->response_json) : std::nullopt;
  return {
      .file_stem = file_stem(row->short_code, row->session_date, lesson.title),
      .class_label = row->label,
      .title = lesson.title,
      .topic = lesson.concept_title,
      .category = lesson.category,
      .date = row->session_date,
      .status = shown_status(row->status),
      .score = row->score,
      .tutor = lesson.source,
      .answer_key = answer_key,
      .research_note = lesson.research_note,
      .review_notes = lesson.review_notes,
      .level = lesson.level,
      .markdown = lesson.markdown,
      .resources = lesson.resources,
      .exercise = std::move(exercise),
      .questions = documents(questions, answer_key, legacy_answers(row->response_json, questions)),
      .check_reflection = written_reflection(response.value_or(Json{}))};
}

// Goes from the session id to its date, from there to the session's concept, and then to the
// course with the same date and concept. Where several courses match, the one with the highest id
// is taken.
LessonDocument primary_session(Connection& db, std::string_view owner_id) {
  const auto course_id = db.first<std::int64_t>(
      R"sql(SELECT c.id FROM primary_session_ids i
             JOIN sessions s ON s.date = i.legacy_date
             JOIN courses c ON c.session_date = s.date AND c.concept_id = s.concept_id
             WHERE i.session_id = ?1 ORDER BY c.id DESC LIMIT 1)sql",
      std::string{owner_id});
  if (!course_id) throw db::lesson_gone();
  const auto course = db::get_course(db, *course_id);
  if (!course) throw db::lesson_gone();
  const auto topic = db::get_concept(db, course->concept_id);
  // A concept that can no longer be found does not stop the export: a general title is used, and
  // the key and category are left empty.
  const std::string title = topic ? topic->title : "Saved study session";
  const std::string key = topic ? topic->focus : "";

  std::optional<ExerciseDocument> exercise;
  if (const auto stored_exercise = db::get_course_exercise(db, course->id)) {
    const db::ExerciseOwner owner{.course_id = course->id};
    const auto completion = db::get_exercise_completion(db, owner);
    exercise = ExerciseDocument{.title = stored_exercise->title,
                                .instructions = stored_exercise->instructions,
                                .deliverable = stored_exercise->deliverable,
                                .starter_code = stored_exercise->starter_code,
                                .hints = stored_exercise->hints,
                                .draft = db::get_exercise_draft(db, owner),
                                .reflection = completion.reflection,
                                .completed = completion.completed};
  }

  // The attempts of the day are loaded once and then matched to the questions by question id, so
  // their order does not matter.
  const auto attempts = db::attempts_for_session(db, course->session_date);
  std::vector<QuestionDocument> questions;
  for (const auto& question : db::questions_for_course(db, course->id)) {
    // Absent or unreadable choices become an empty list, and the question is still exported with
    // its prompt and answer.
    const auto choices = question.choices_json
                             ? json::try_read<std::vector<std::string>>(*question.choices_json)
                             : std::nullopt;
    QuestionDocument made{.position = questions.size() + 1,
                          .prompt = question.prompt,
                          .section = question.kind,
                          .choices = choices.value_or(std::vector<std::string>{}),
                          .correct_answer = question.correct_answer,
                          .explanation = question.explanation};
    const auto* attempt = lists::find(attempts, question.id, &db::Attempt::question_id);
    if (attempt) {
      made.your_answer = attempt->user_answer;
      // The verdict is the one stored with the attempt. Question::document, used for the other
      // sources, works it out by comparing texts.
      made.result = attempt->correct ? "correct" : "incorrect";
    }
    questions.push_back(std::move(made));
  }
  return {.file_stem = file_stem(key, course->session_date, title),
          .class_label = earlier_class_label(key, std::nullopt),
          .title = title,
          .topic = title,
          .category = topic ? topic->category : "",
          .date = course->session_date,
          .status = "completed",
          .tutor = course->source,
          .answer_key = true,
          .level = "standard",
          .markdown = course->markdown,
          .resources = json::try_read<std::vector<generator::Resource>>(course->resources_json)
                           .value_or(std::vector<generator::Resource>{}),
          .exercise = std::move(exercise),
          .questions = std::move(questions)};
}

}  // namespace

// Reads leniently, field by field: a value that is not an object gives a question with only its
// position, and a missing or mistyped field keeps its empty default instead of failing the lesson.
Question Question::from_value(std::uint64_t position, const Json& value) {
  Question question{.position = position};
  if (!value.is_object()) return question;
  if (const auto choices = value.find("choices"); choices != value.end() && choices->is_array()) {
    for (const auto& choice : *choices) {
      if (choice.is_string()) question.choices.push_back(choice.get<std::string>());
    }
  }
  if (const auto index = value.find("correct_index");
      index != value.end() && index->is_number_unsigned()) {
    // A negative or fractional index is passed over, which leaves correct_text() to fall back on
    // the written answer.
    question.correct_index = index->get<std::uint64_t>();
  }
  question.prompt = string_at(value, "prompt");
  question.correct_answer = string_at(value, "correct_answer");
  question.explanation = string_at(value, "explanation");
  // A language check's question is of a strand, which the learner reads in words.
  const auto section = value.find("section");
  // A section stored as text wins, even an empty one; the strand is looked at only when there is
  // no such text.
  question.section = section != value.end() && section->is_string()
                         ? section->get<std::string>()
                         : language::strand::label(string_at(value, "strand"));
  question.objective = string_at(value, "learning_objective");
  return question;
}

// The index goes before the written answer. With choices "A" and "B", index 1 gives "B", while
// index 5 is out of range and gives correct_answer.
std::string Question::correct_text() const {
  if (correct_index && *correct_index < choices.size()) return choices[*correct_index];
  return correct_answer;
}

QuestionDocument Question::document(bool show_answers,
                                    std::optional<std::string> your_answer) const {
  QuestionDocument made{.position = position,
                        .prompt = prompt,
                        .section = section,
                        .objective = objective,
                        .choices = choices};
  // The result is held back together with the key, because "incorrect" or "correct" beside the
  // learner's answer would give part of the key away. The learner's own answer is shown in either
  // case.
  if (show_answers) {
    made.correct_answer = correct_text();
    made.explanation = explanation;
    // The texts must match exactly, so an answer stored as a choice's number has to pass through
    // answer_text before it gets here.
    if (your_answer) made.result = *your_answer == *made.correct_answer ? "correct" : "incorrect";
  }
  // Moved last, since the comparison above still reads it.
  made.your_answer = std::move(your_answer);
  return made;
}

// Turns an answer given as a choice's number, counted from 0, into that choice's text. With four
// choices, "2" and "+2" both give the third; "7" is out of range and comes back as "7", as does
// any free text.
std::string answer_text(const Question& question, std::string_view answer) {
  const auto digits = answer.starts_with('+') ? answer.substr(1) : answer;
  const bool number =
      !digits.empty() && std::ranges::all_of(digits, [](char c) { return ascii::is_digit(c); });
  if (const auto index = number ? text::parse<std::uint64_t>(digits) : std::nullopt;
      index && *index < question.choices.size()) {
    return question.choices[*index];
  }
  return std::string{answer};
}

// Takes digits with at most one sign in front. An empty text, a lone "-" and "12a" are turned away
// by the digit check before any parsing, and all failures end in the same refusal.
std::int64_t parse_id(std::string_view text) {
  auto digits = text;
  if (digits.starts_with('+') || digits.starts_with('-')) digits.remove_prefix(1);
  const bool plain =
      !digits.empty() && std::ranges::all_of(digits, [](char c) { return ascii::is_digit(c); });
  const auto id = plain ? text::parse<std::int64_t>(text) : std::nullopt;
  if (!id) throw Refusal("Invalid lesson identity");
  return *id;
}

RoundQuestions round_questions(const assessments::Round& round) {
  RoundQuestions made{.submitted = round.submission.has_value()};
  // Once a round is submitted, the answers handed in are the ones that count; until then the
  // working responses are shown.
  const auto& responses = round.submission ? round.submission->responses : round.responses;
  for (const auto& item : round.items) {
    auto question = Question::from_value(made.questions.size() + 1, item.body);
    const auto response = responses.find(item.id);
    std::optional<std::string> answer;
    // A response with any status other than Answered is treated like no response at all, even if
    // it carries some text.
    if (response != responses.end() &&
        response->second.status == assessments::ResponseStatus::Answered) {
      answer = answer_text(question, response->second.answer);
    }
    // Both lists grow in every pass, with an empty answer where there is none, so that an index
    // means the same question in each.
    made.questions.push_back(std::move(question));
    made.answers.push_back(std::move(answer));
  }
  return made;
}

std::optional<language::Production> saved_production(const Json& work) {
  // Each field falls back by itself: a confidence of the wrong type becomes 3 without losing the
  // writing response saved beside it.
  const auto saved = [&work]<class T>(std::string_view key, T unsaved) {
    const auto found = work.is_object() ? work.find(key) : work.end();
    if (found == work.end()) return unsaved;
    return json::try_from_value<T>(*found).value_or(unsaved);
  };
  language::Production made{
      .writing_response = text::trimmed(saved("writing_response", std::string{})),
      .speaking_completed = saved("speaking_completed", false),
      .listened = saved("listened", false),
      .confidence = saved("confidence", std::int64_t{3})};
  // Only writing or completed speaking counts as work. Having listened, or having set a
  // confidence, is not enough to return a production.
  if (made.writing_response.empty() && !made.speaking_completed) return std::nullopt;
  made.confidence = made.clamped_confidence();
  return made;
}

// Without a view, the draft, reflection and completion keep their defaults, which lets a caller
// that stores them elsewhere fill them in afterwards.
ExerciseDocument exercise_document(const generator::Exercise& exercise,
                                   const std::optional<db::ExerciseView>& view) {
  ExerciseDocument made{.title = exercise.title,
                        .instructions = exercise.instructions,
                        .deliverable = exercise.deliverable,
                        .starter_code = exercise.starter_code,
                        .hints = exercise.hints};
  if (view) {
    made.draft = view->draft;
    made.reflection = view->reflection;
    made.completed = view->completed;
  }
  return made;
}

// The source names must match exactly. The id stays text here because its form depends on the
// source: the language and classroom builders parse it as an integer, while the study and primary
// ones look it up as it is.
LessonDocument document(Connection& db, std::string_view source, std::string_view owner_id) {
  if (source == "study") return study(db, owner_id);
  if (source == "language") return language_session(db, owner_id);
  if (source == "classroom") return classroom_session(db, owner_id);
  if (source == "primary") return primary_session(db, owner_id);
  throw Refusal("Unknown lesson source");
}

}  // namespace reva::lesson_export
