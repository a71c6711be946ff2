/*
 * Checks how document() turns a stored lesson into a LessonDocument for each of its four sources:
 * study, classroom, language and primary. Every test starts from its own database and a fixed
 * time, stores a lesson through the domain calls or plain SQL, then reads it back by source and
 * id. Much of the stored data is deliberately of the wrong type or incomplete, to pin down what is
 * left out instead of failing the whole lesson. One test carries on to the CSV and reads it as a
 * spreadsheet would.
 */
#include "portability/lesson_document.hpp"

#include <gmock/gmock.h>

#include "domain/assessments/engine.hpp"
#include "domain/sessions/leases.hpp"
#include "domain/sessions/session.hpp"
#include "language/planning.hpp"
#include "language/stored_lesson.hpp"
#include "portability/names.hpp"
#include "subjects/work.hpp"
#include "support/database.hpp"
#include "support/sandbox.hpp"
#include "support/timetable.hpp"

namespace reva::lesson_export {
namespace {

namespace assessments = domain::assessments;
namespace sessions = domain::sessions;
using test::error_of;

// The 7 is no text and is dropped from the choices, and indexes count what remains: of "a", "b",
// "c", index 1 is "b". Counted over the raw list, it would be the 7.
const Json question = {{"prompt", "Which?"},
                       {"choices", {"a", 7, "b", "c"}},
                       {"correct_index", 1},
                       {"explanation", "Because"},
                       {"strand", "vocabulary_pragmatics"}};

// Holds the database and the clock that the helpers share. A study lesson with questions takes two
// steps: prepared() stores the lesson and returns its id, then check() opens a round of questions
// for that id.
class LessonDocuments : public testing::Test {
 protected:
  /// An engineering lesson of the javascript class, with two questions of its own.
  std::string prepared() {
    const auto id =
        sessions::plan(
            db, test::lesson_request(db, "javascript", "js", {{"service_date", "2026-03-02"}}), now)
            .id;
    // The questions are stored empty, so those a test reads come from the round that check()
    // starts. The source here and the runner passed on publishing differ on purpose: the document
    // is expected to name the runner, "codex", as tutor.
    const Json stored = {{"concept_id", 1},
                         {"concept_title", "Closures"},
                         {"category", "Functions"},
                         {"title", "Closures: Why & How"},
                         {"markdown", "## One\nText"},
                         {"resources", Json::array()},
                         {"research_note", nullptr},
                         {"questions", Json::array()},
                         {"exercise", nullptr},
                         {"source", "claude"},
                         {"path", nullptr}};
    // Publishing takes the lease that claiming returns, so the lesson must be planned, claimed and
    // published in this order.
    const auto lease = sessions::claim_preparation(db, id, now, sessions::longest_lease);
    sessions::publish_preparation(db, lease.value(),
                                  {"Closures: Why & How", stored, {{"runner", "codex"}}}, now);
    return id;
  }

  // Asks the same question three times under different keys, so each can be given a different kind
  // of response.
  assessments::Round check(const std::string& id) {
    return assessments::start(db, {assessments::OwnerKind::StudySession, id},
                              assessments::Purpose::ExitCheck, Json::object(), "v1",
                              {{"q1", question}, {"q2", question}, {"q3", question}}, now);
  }

  Connection db = test::study_database();
  // The day matches the service_date in prepared(), which the expected file stem repeats.
  const Instant now = test::utc("2026-03-02T09:00");
};

// A source must match exactly, with no trimming or change of case. An id may have a sign and
// leading zeros, but no spaces, no trailing letters and no sign alone, and the twenty nines are
// too large for 64 bits. An id that is well formed but finds nothing gets a different message from
// one that can't be read.
TEST_F(LessonDocuments, SourcesAndIdsAreReadStrictly) {
  for (const auto* source : {"Study", "study ", "video", ""}) {
    EXPECT_EQ(error_of([&] { document(db, source, "1"); }), "Unknown lesson source") << source;
  }
  EXPECT_EQ(parse_id("0012"), 12);
  EXPECT_EQ(parse_id("+12"), 12);
  EXPECT_EQ(parse_id("-3"), -3);
  for (const auto* id : {" 12", "12a", "", "+", "99999999999999999999"}) {
    EXPECT_EQ(error_of([&] { parse_id(id); }), "Invalid lesson identity") << id;
  }
  const std::string gone = "This lesson is no longer on this desk. Open Classes to see what is.";
  for (const auto& [source, id] :
       {std::pair{"classroom", "12"}, {"primary", "gone"}, {"study", "gone"}}) {
    EXPECT_EQ(error_of([&] { document(db, source, id); }), gone) << source;
  }
}

// Follows one lesson through three states: no check yet, a check being answered, and a check
// submitted. The learner's own answers show in the second state, while the correct answer,
// explanation and result wait for the third.
TEST_F(LessonDocuments, AStudyLessonShowsItsAnswersOnlyOnceTheCheckIsSubmitted) {
  const auto id = prepared();
  auto lesson = document(db, "study", id);
  // The colon and ampersand of the title vanish, and each gap becomes a single hyphen.
  EXPECT_EQ(lesson.file_stem, "js-2026-03-02-closures-why-how");
  EXPECT_EQ(lesson.class_label, "JavaScript & Browser");
  EXPECT_EQ(lesson.topic, "Closures");
  EXPECT_EQ(lesson.status, "in progress");
  EXPECT_EQ(lesson.tutor, "codex");
  EXPECT_FALSE(lesson.answer_key);
  EXPECT_TRUE(lesson.questions.empty());

  auto round = check(id);
  const assessments::Owner owner{assessments::OwnerKind::StudySession, id};
  // Each save needs the round's current revision, so the returned round replaces the old one
  // before the next save. The response is an index written as text: "2" picks "c".
  round = assessments::save_response(db, owner, round.id, round.revision, "q1",
                                     {"2", assessments::ResponseStatus::Answered}, now);
  round = assessments::save_response(db, owner, round.id, round.revision, "q2",
                                     {"1", assessments::ResponseStatus::Draft}, now);
  lesson = document(db, "study", id);
  ASSERT_EQ(lesson.questions.size(), 3);
  // The answer is shown as the text of the choice, and the strand becomes a section name with
  // spaces and capitals.
  EXPECT_EQ(lesson.questions[0].your_answer, "c");
  EXPECT_EQ(lesson.questions[0].section, "Vocabulary Pragmatics");
  EXPECT_THAT(lesson.questions[0].choices, testing::ElementsAre("a", "b", "c"));
  // The round already knows the right answer here, so showing it now would give it away before the
  // check is submitted.
  EXPECT_EQ(lesson.questions[0].correct_answer, std::nullopt);
  EXPECT_EQ(lesson.questions[0].result, std::nullopt);
  // A draft does not count as an answer, though a choice is stored with it.
  EXPECT_EQ(lesson.questions[1].your_answer, std::nullopt);

  // The same choice as the draft, now as a given answer. It is index 1, "b", so it is graded
  // correct below.
  round = assessments::save_response(db, owner, round.id, round.revision, "q2",
                                     {"1", assessments::ResponseStatus::Answered}, now);
  round = assessments::save_response(db, owner, round.id, round.revision, "q3",
                                     {"", assessments::ResponseStatus::Skipped}, now);
  {
    // The submission runs inside a transaction that the caller opens and commits, and the block
    // ends it before the lesson is read again.
    Transaction write{db};
    assessments::submit_in_transaction(db, owner, round, Json::object(),
                                       assessments::Afterwards::StayActive, now);
    write.commit();
  }
  lesson = document(db, "study", id);
  EXPECT_TRUE(lesson.answer_key);
  EXPECT_EQ(lesson.questions[0].correct_answer, "b");
  EXPECT_EQ(lesson.questions[0].explanation, "Because");
  EXPECT_EQ(lesson.questions[0].result, "incorrect");
  EXPECT_EQ(lesson.questions[1].result, "correct");
  EXPECT_EQ(lesson.questions[2].your_answer, std::nullopt);
  // A skipped question has no result at all, which keeps it apart from one answered wrongly.
  EXPECT_EQ(lesson.questions[2].result, std::nullopt);
}

// Surrounding white space is trimmed, a reflection of white space alone counts as none, and a
// number is ignored rather than turned into text.
TEST_F(LessonDocuments, AStudyLessonHoldsTheReflectionWrittenBesideItsCheck) {
  const auto id = prepared();
  // Every call overwrites the reflection of the same lesson and reads the whole document again, so
  // the three cases need no new lesson.
  const auto reflect = [&](Json written) {
    subjects::patch_work(db, id, std::nullopt, {.work = {{"reflection", std::move(written)}}}, now);
    return document(db, "study", id).check_reflection;
  };
  EXPECT_EQ(reflect("  Measure the cache's hit rate.\n"), "Measure the cache's hit rate.");
  EXPECT_EQ(reflect(" \n "), std::nullopt);
  EXPECT_EQ(reflect(7), std::nullopt);
}

TEST_F(LessonDocuments, ALanguageLessonHoldsWhatTheLearnerWroteAndSaid) {
  const language::StoredLesson lesson{
      .title = "Im Café",
      .questions = {{.id = 1, .prompt = "Wie?", .choices = {"a", "b"}, .strand = "grammar"}},
      .speaking_prompt = "Order a coffee.",
      .writing_prompt = "Write to a friend."};
  // All three rows share one lesson through ?1 and differ in their responses: complete work, work
  // with wrong types, and none.
  db.run(
      R"sql(
    INSERT INTO language_sessions
      (id, language, session_date, level, unit_slug, status, lesson_json, response_json, started_at)
    VALUES (4, 'german', '2026-03-02', 'A1', 'u', 'completed', ?1, ?2, ''),
           (5, 'german', '2026-03-03', 'A1', 'u', 'completed', ?1, ?3, ''),
           (6, 'german', '2026-03-04', 'A1', 'u', 'in_progress', ?1, '{}', ''))sql",
      json::write(json::to_value(lesson)),
      R"({"answers":[1],"writing_response":"  Lieber Tom, ich trinke Kaffee.\n","speaking_completed":true,"listened":false,"confidence":9})",
      R"({"writing_response":7,"speaking_completed":"yes"})");
  // Kept as a value, because the document it is taken from is a temporary. A missing language part
  // or missing work would throw here and fail the test.
  const auto written = document(db, "language", "4").language.value().work.value();
  EXPECT_EQ(written.writing_response, "Lieber Tom, ich trinke Kaffee.");
  EXPECT_TRUE(written.speaking_completed);
  // The stored 9 is beyond the scale and is brought down to its top, 5.
  EXPECT_EQ(written.confidence, 5);
  EXPECT_EQ(document(db, "language", "4").questions.at(0).section, "Grammar");
  // Work of the wrong kind is no work, and a lesson not yet answered has none.
  EXPECT_EQ(document(db, "language", "5").language.value().work, std::nullopt);
  EXPECT_EQ(document(db, "language", "6").language.value().work, std::nullopt);
}

/// The rows of a CSV text as a spreadsheet's text import reads it by default: split at commas,
/// semicolons and tabs alike, and a quoted cell taken whole.
std::vector<std::vector<std::string>> spreadsheet_rows(std::string_view text) {
  // There is always a last row with a last cell to append to, so rows.back().back() is valid from
  // the first character on.
  std::vector<std::vector<std::string>> rows{{""}};
  bool quoted = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char next = text[at];
    // Taken anew for every character, since adding a cell or row can move the earlier ones in
    // memory.
    auto& cell = rows.back().back();
    // Must come before the plain quote below, which would flip quoted twice and lose the
    // character. For example, "b;""c""" in quotes yields the single cell b;"c" with its semicolon
    // kept.
    if (quoted && next == '"' && text.substr(at, 2) == "\"\"") {
      cell += '"';
      ++at;
    } else if (next == '"') {
      // A lone quote only opens or closes quoting and adds nothing to the cell.
      quoted = !quoted;
    } else if (quoted) {
      cell += next;
    } else if (next == ',' || next == ';' || next == '\t') {
      rows.back().emplace_back();
    } else if (next == '\n') {
      // Reached only outside quotes. The "\r" before it matches no branch and is dropped.
      rows.push_back({""});
    } else if (next != '\r') {
      cell += next;
    }
  }
  // The final line ending has opened a row that holds nothing but an empty cell.
  rows.pop_back();
  return rows;
}

// Uses a lesson built from the real curriculum, whose notes contain semicolons, and adds a
// question with a semicolon and a tab in its choices. Left unquoted, either would split a cell and
// push the later columns to the right.
TEST_F(LessonDocuments, ALanguageLessonKeepsItsColumnsInASpreadsheetThatSplitsAtSemicolonsAndTabs) {
  auto lesson = language::build_lesson(
      "german", "A1", find_level(language::curriculum("german"), "A1").units[0], 1);
  lesson.questions.push_back({.id = 9,
                              .prompt = "Which greeting?",
                              .choices = {"Hallo; informal", "Guten Tag;\tpolite", "Tschüss"},
                              .correct_index = 1,
                              .strand = "vocabulary_pragmatics"});
  db.run(R"sql(
    INSERT INTO language_sessions
      (id, language, session_date, level, unit_slug, status, lesson_json, response_json, started_at)
    VALUES (4, 'german', '2026-03-02', 'A1', 'u', 'completed', ?1, '{}', ''))sql",
         json::write(json::to_value(lesson)));

  // Skips the three bytes of the byte order mark, which would otherwise become part of the first
  // header cell.
  const auto rows = spreadsheet_rows(document(db, "language", "4").csv().substr(3));
  // Guards the loop below, which would pass without checking anything much if only the header came
  // back.
  ASSERT_GT(rows.size(), 10);
  // The header sets the width that all rows must have.
  for (const auto& row : rows) EXPECT_EQ(row.size(), rows[0].size()) << row[0] << ": " << row[3];
  // Searches by the text column, index 3. The expected note and translation come from the
  // curriculum's first A1 unit, so a change to that unit can fail this test.
  const auto greeting =
      std::ranges::find(rows, "Guten Tag!", [](const auto& row) { return row[3]; });
  ASSERT_NE(greeting, rows.end());
  EXPECT_THAT((*greeting)[2], testing::StartsWith("The polite daytime greeting; say Guten Morgen"));
  EXPECT_EQ((*greeting)[4], "Hello!");
  // The added question is the last one, but its row may be followed by one of another kind.
  const auto& asked = rows.back()[0] == "question" ? rows.back() : rows.end()[-2];
  EXPECT_EQ(asked[3], "Which greeting?");
  // Cells 5 to 8 are the four choices, the last blank because there are three, and cell 9 is the
  // correct answer. It holds the text of index 1, not the number.
  EXPECT_THAT(std::vector(asked.begin() + 5, asked.begin() + 10),
              testing::ElementsAre("Hallo; informal", "Guten Tag;\tpolite", "Tschüss", "",
                                   "Guten Tag;\tpolite"));
}

// Answers belong to questions by position. Only the number 1 is a usable index and gives "b";
// null, the text "2" and the negative -1 all count as unanswered. Text is refused here although a
// study check stores its indexes as text.
TEST_F(LessonDocuments, AnEarlierClassroomLessonReadsItsStoredAnswers) {
  const Json stored_question = {{"id", 1},
                                {"prompt", "Which?"},
                                {"choices", {"a", "b", "c"}},
                                {"correct_index", 1},
                                {"explanation", "Because"},
                                {"section", ""},
                                {"learning_objective", ""}};
  Json payload = {{"concept_id", 1},          {"concept_title", "Closures"},
                  {"category", "Functions"},  {"title", "Old lesson"},
                  {"markdown", "Text"},       {"resources", Json::array()},
                  {"research_note", nullptr}, {"questions", Json::array()},
                  {"exercise", nullptr},      {"source", "claude"},
                  {"path", nullptr}};
  // Four equal questions, one for each entry of the stored answers, so that only the answer
  // differs between them.
  payload["questions"] = {stored_question, stored_question, stored_question, stored_question};
  db.run(R"sql(
      INSERT INTO classroom_sessions
        (id, subject_id, session_date, title, status, payload_json, response_json,
         prompt_version, started_at)
      VALUES (12, 'javascript', '2024-03-06', 'Old lesson', 'in_progress', ?1, ?2, 'v1',
              '2024-03-06'))sql",
         json::write(payload), R"({"answers": [1, null, "2", -1], "reflection": " Log it. "})");
  // The leading zeros must still find the row with id 12.
  const auto lesson = document(db, "classroom", "0012");
  EXPECT_EQ(lesson.status, "in progress");
  EXPECT_EQ(lesson.file_stem, "js-2024-03-06-old-lesson");
  ASSERT_EQ(lesson.questions.size(), 4);
  EXPECT_EQ(lesson.questions[0].your_answer, "b");
  for (std::size_t at = 1; at < 4; ++at) EXPECT_EQ(lesson.questions[at].your_answer, std::nullopt);
  EXPECT_EQ(lesson.check_reflection, "Log it.");
}

// A language studied before the classroom may have no programme: its lessons are listed and
// opened all the same, and so they are saved too, named by the catalogue. A class that has its
// programme is named by it, the learner's own name for it.
TEST_F(LessonDocuments, AnEarlierLanguageLessonIsSavedWhetherOrNotItsClassHasAProgramme) {
  db.run(R"sql(
    INSERT INTO language_sessions
      (id, language, session_date, level, unit_slug, status, lesson_json, response_json, started_at)
    VALUES (4, 'german', '2024-03-08', 'A1', 'u', 'completed', ?1, '{}', ''),
           (5, 'italian', '2024-03-09', 'A1', 'u', 'completed', ?1, '{}', ''))sql",
         json::write(json::to_value(language::StoredLesson{.title = "Salve"})));
  // The label and the file stem are told apart by this change: the new label appears in the
  // document and its CSV, while the stem keeps "german".
  db.run("UPDATE classroom_programs SET label = 'Mein Deutsch' WHERE subject_id = 'german'");
  db.run("DELETE FROM classroom_programs WHERE subject_id = 'italian'");
  struct Named {
    std::string_view id, label, stem;
  };
  for (const auto& [id, label, stem] : {Named{"4", "Mein Deutsch", "german-2024-03-08-salve"},
                                        Named{"5", "Italian", "italian-2024-03-09-salve"}}) {
    SCOPED_TRACE(id);
    const auto lesson = document(db, "language", id);
    EXPECT_EQ(lesson.class_label, label);
    EXPECT_EQ(lesson.file_stem, stem);
    EXPECT_THAT(lesson.csv(), testing::HasSubstr(std::string{label}));
  }
}

// This source spreads a lesson over several tables: the day's session, its course, the questions
// and the attempts. The sample mixes in values that can't be used, and the lesson must open with
// those parts empty.
TEST_F(LessonDocuments, ADailyRoutineLessonOfTheEarlierDatabaseKeepsItsGrading) {
  // The session and the course must name the same concept and date, so the id is looked up once
  // and used for both.
  const auto topic = test::concept_id(db, "load-balancing");
  db.run("INSERT INTO sessions (date, concept_id, status) VALUES ('2024-01-08', ?1, 'completed')",
         topic);
  // The schema names the day's session as it is stored.
  const auto owner = db.one<std::string>(
      "SELECT session_id FROM primary_session_ids WHERE legacy_date = '2024-01-08'");
  // The resources are not valid JSON, which leaves the list empty and the rest of the lesson
  // readable.
  db.run(R"sql(
      INSERT INTO courses (id, session_date, concept_id, markdown, resources_json, source,
                           generated_at)
      VALUES (3, '2024-01-08', ?1, 'Text', 'not json', 'codex', '2024-01-08'))sql",
         topic);
  // The second question's choices are numbers rather than texts, so it is expected to have no
  // choices.
  db.run(R"sql(
      INSERT INTO questions (id, course_id, prompt, kind, choices_json, correct_answer, explanation)
      VALUES (1, 3, 'Which?', 'mcq', '["a", "b"]', 'b', 'Because'),
             (2, 3, 'Why?', 'free', '[1, 2]', 'It keeps', 'Scope'))sql");
  // Graded by the tutor: its verdict stands, whatever the texts say.
  db.run(R"sql(
      INSERT INTO attempts (question_id, session_date, user_answer, correct)
      VALUES (1, '2024-01-08', 'a', 1))sql");

  const auto lesson = document(db, "primary", owner);
  // The course row stores no title, so the stem is worked out from the title the document reports.
  EXPECT_EQ(lesson.file_stem, "system-design-2024-01-08-" + slug(lesson.title));
  EXPECT_EQ(lesson.class_label, "System Design");
  EXPECT_EQ(lesson.status, "completed");
  EXPECT_EQ(lesson.tutor, "codex");
  EXPECT_TRUE(lesson.answer_key);
  EXPECT_TRUE(lesson.resources.empty());
  ASSERT_EQ(lesson.questions.size(), 2);
  // The stored kind serves as the section name, unchanged.
  EXPECT_EQ(lesson.questions[0].section, "mcq");
  EXPECT_EQ(lesson.questions[0].your_answer, "a");
  // The learner chose "a" and the right answer is "b", so comparing the texts would give
  // "incorrect".
  EXPECT_EQ(lesson.questions[0].result, "correct");
  EXPECT_TRUE(lesson.questions[1].choices.empty());
  EXPECT_EQ(lesson.questions[1].correct_answer, "It keeps");
  // No attempt was stored for this question, so it has no result, although its correct answer is
  // shown.
  EXPECT_EQ(lesson.questions[1].result, std::nullopt);
}

}  // namespace
}  // namespace reva::lesson_export
