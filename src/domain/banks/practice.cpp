/*
 * Keeps a course's practice questions as one JSON document in a single row of course_banks. Adding
 * or voiding a question loads the whole bank, changes it in memory and writes it back whole. The
 * public calls that change the bank for a learner end by building the view afresh from storage, so
 * the caller sees what was really kept. The bank behind the course's checks is only looked up for
 * its source and size.
 */
#include "domain/banks/practice.hpp"

#include "base/lists.hpp"
#include "base/text.hpp"
#include "catalog/catalog.hpp"
#include "domain/programs/program_row.hpp"

namespace reva::domain::banks {
namespace {

using placement::Bank;
using placement::Question;

constexpr std::size_t max_void_reason_chars = 400;

Bank empty_bank(const catalog::CourseDefinition& course) {
  return {
      .course_id = course.id,
      .version = "practice",
      .scope_note = "Extra questions to practise with, apart from the ones the checks draw on."};
}

// A custom course is looked up only among the written banks, and any other course only among the
// authored ones. The number is the full length of the question list.
ChecksBank checks_bank(std::string_view course_id) {
  if (!catalog::is_custom(course_id)) {
    const Bank* authored = placement::authored_bank(course_id);
    if (authored) return {BankSource::Bundled, authored->questions.size()};
  } else if (const auto written = placement::written_bank(course_id)) {
    return {BankSource::Written, written->questions.size()};
  }
  // The defaults stand for a course without such a bank: source None and 0 questions.
  return {};
}

// The key for spotting repeats: prompts that differ only in letter case or in surrounding blanks
// count as the same question.
std::string wording_of(const Question& question) {
  return text::lower(text::trim(question.prompt));
}

}  // namespace

std::optional<StoredBank> stored(Connection& db, std::string_view course_id) {
  auto row = db.first<std::pair<db::JsonText<Bank>, std::string>>(
      "SELECT bank_json, written_at FROM course_banks WHERE course_id = ?1", course_id);
  if (!row) return std::nullopt;
  return StoredBank{std::move(row->first.value), std::move(row->second)};
}

// Replaces the course's row if there is one, so `written_at` is the time of the last change of any
// kind, voiding included.
void store(Connection& db, std::string_view course_id, const Bank& bank, Instant now) {
  db.run(R"sql(
      INSERT INTO course_banks(course_id, bank_json, written_at) VALUES (?1, ?2, ?3)
      ON CONFLICT(course_id) DO UPDATE SET bank_json = ?2, written_at = ?3)sql",
         course_id, json::write(bank), time::rfc3339(now));
}

PracticeView view(Connection& db, std::string_view course_id) {
  const auto& course = classroom::subject(course_id);
  PracticeView shown{.course_id = course.id, .checks_bank = checks_bank(course_id)};
  if (auto kept = stored(db, course_id)) {
    shown.questions = std::move(kept->bank.questions);
    shown.written_at = std::move(kept->written_at);
  }

  // Lists every stage up front, so one without questions still shows, with a count of 0.
  for (const auto& stage : course.entry_points) shown.per_stage.push_back({stage.id, stage.label});
  for (const Question& question : shown.questions) {
    if (question.voided) continue;
    ++shown.usable;
    // A question whose stage the course does not list counts as usable but under no stage. With 5
    // questions, 1 voided and 1 of an unlisted stage, `usable` is 4 and the stage counts add up to
    // 3.
    if (auto* stage = lists::find(shown.per_stage, question.entry_point, &StageCount::stage)) {
      ++stage->count;
    }
  }
  return shown;
}

PracticeView add(Connection& db, std::string_view course_id, const std::vector<Question>& questions,
                 Instant now) {
  const auto& course = classroom::subject(course_id);
  const auto kept = stored(db, course_id);
  Bank bank = kept ? kept->bank : empty_bank(course);

  // Voided questions are held too, so a question that was struck out cannot come back under the
  // same wording.
  const auto held = lists::map(bank.questions, wording_of);
  const auto fresh = lists::filter(questions, [&](const Question& question) {
    return !lists::contains(held, wording_of(question));
  });
  if (fresh.empty()) throw Refusal("every question the tutor wrote repeats one already held");

  lists::append(bank.questions, fresh);
  store(db, course_id, bank, now);
  return view(db, course_id);
}

PracticeView void_question(Connection& db, std::string_view course_id, std::string_view question_id,
                           std::string_view reason, Instant now) {
  classroom::subject(course_id);
  auto kept = stored(db, course_id);
  if (!kept) throw Refusal("this class has no practice questions");
  // Points into `kept`, so the changes made through it are part of the bank stored below.
  Question* question = lists::find(kept->bank.questions, question_id, &Question::id);
  if (!question) throw Refusal("that question is not among the practice questions");

  question->voided = true;
  question->void_reason = text::first_chars(text::trim(reason), max_void_reason_chars);
  store(db, course_id, kept->bank, now);
  return view(db, course_id);
}

PracticeView clear(Connection& db, std::string_view course_id) {
  // Voided questions go as well, so their wording can be added again afterwards.
  db.run("DELETE FROM course_banks WHERE course_id = ?1", course_id);
  return view(db, course_id);
}

}  // namespace reva::domain::banks
