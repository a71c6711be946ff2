/*
 * Assembles the text section by section from mastery states, lesson evidence and profile notes.
 * build_dossier loads the topic overview once and shares it among the sections that pick topics by
 * state, while the other sections run their own queries. A section helper returns complete lines
 * with their newline or an empty string, so the parts can simply be appended.
 */
#include "domain/mastery/dossier.hpp"

#include <set>

#include "base/lists.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "catalog/catalog.hpp"
#include "domain/mastery/evidence.hpp"
#include "domain/mastery/mastery.hpp"
#include "domain/programs/lesson_history.hpp"
#include "storage/concepts.hpp"
#include "storage/streak.hpp"

namespace reva::mastery {
namespace {

using Items = std::vector<std::string>;
using Topics = std::vector<MasteryEntry>;

constexpr std::array milestone_days{7, 14, 21, 30};
constexpr std::string_view milestone_notice =
    "MILESTONE SESSION: the exercise must integrate at least two named earlier concepts or "
    "artifacts and produce cumulative evidence for the 30-day outcome.\n";

/// A section with no items is left out, here and below.
std::string counted_line(std::string_view heading, const Items& items,
                         std::string_view separator = ", ") {
  // Two items a and b under MASTERED give "MASTERED (2): a, b".
  if (items.empty()) return "";
  return fmt::format("{} ({}): {}\n", heading, items.size(), text::join(items, separator));
}

std::string indented_list(std::string_view heading, const Items& items) {
  if (items.empty()) return "";
  return fmt::format("{}:\n  {}\n", heading, text::join(items, "\n  "));
}

Items slugs_in(const Topics& topics, std::initializer_list<State> states) {
  Items slugs;
  for (const auto& topic : topics) {
    if (lists::contains(states, topic.state)) slugs.push_back(topic.slug);
  }
  return slugs;
}

std::string header(Connection& db, std::string_view today, std::string_view focus) {
  const auto* course = catalog::course(focus);
  // The lesson about to be taught counts as the next day: 6 completed lessons make this day 7,
  // which brings the milestone notice. The match is exact, so day 8 has none.
  const auto day = classroom::completed_lesson_count(db, focus) + 1;
  // Stays 0 when the read fails, so that a missing streak does not cost the whole dossier.
  std::int64_t streak = 0;
  log::on_failure(log::Level::Warn, "could not read the streak",
                  [&] { streak = db::streak(db, today); });
  return fmt::format(
      "Focus track: {}. Day {} of teaching this student in this track. Current streak: {} "
      "day(s).\n{}",
      course ? course->label : focus, day, streak,
      lists::contains(milestone_days, day) ? milestone_notice : "");
}

/// Topics of other courses that this one relates to and that are completed there.
std::string transferable(Connection& db, std::string_view focus) {
  // Collected before the other courses are scanned, so that each of their topics needs only a
  // lookup by slug.
  std::set<std::string> related;
  for (const auto& topic : db::all_concepts(db, focus)) {
    related.insert(topic.brief->related_concepts.begin(), topic.brief->related_concepts.end());
  }

  // The set sorts the items and drops repeats. A topic completed in two courses with different
  // labels still gives two items.
  std::set<std::string> items;
  for (const auto* course : catalog::all()) {
    if (course->kind != catalog::SubjectKind::Engineering || course->id == focus) continue;
    for (const auto& topic : overview(db, course->id)) {
      if (related.contains(topic.slug) && is_completed(topic.state)) {
        items.insert(fmt::format("{} (mastered in {})", topic.slug, course->label));
      }
    }
  }
  if (items.empty()) return "";
  return fmt::format("TRANSFERABLE CROSS-TRACK MASTERY: {}\n", text::join(items, ", "));
}

Items struggles(Connection& db, const Topics& topics) {
  Items items;
  for (const auto& topic : topics) {
    // The notes take a separate read for each topic, made only for the shaky ones.
    if (!is_shaky(topic.state)) continue;
    const std::string notes = get(db, topic.id).teacher_notes;
    // The score is stored as a fraction: 0.45 prints as "score 45%".
    items.push_back(fmt::format("{} ({}, score {:.0f}%{})", topic.slug, enums::name(topic.state),
                                topic.score_ema * 100,
                                notes.empty() ? "" : fmt::format(", notes: \"{}\"", notes)));
  }
  return items;
}

Items due_reviews(Connection& db, std::string_view today, std::string_view focus) {
  // In SQLite, text joined with NULL becomes NULL, so COALESCE keeps the slug of a concept that
  // has no last-seen date. A concept whose next review is today is due; one with a NULL review
  // date fails the comparison and is left out.
  return db.all<std::string>(R"sql(
      SELECT c.slug || COALESCE(' (last seen ' || m.last_seen_date || ')', '')
      FROM mastery m JOIN concepts c ON c.id = m.concept_id
      WHERE c.focus = ?1 AND m.next_review_date <= ?2)sql",
                             focus, today);
}

std::string profile_notes(Connection& db) {
  // Absent notes and a failed read both leave this empty, and the section is dropped.
  std::optional<std::string> notes;
  log::on_failure(log::Level::Warn, "could not read the profile notes",
                  [&] { notes = get_profile(db, "learning_notes"); });
  return notes ? fmt::format("PROFILE NOTES: {}\n", *notes) : "";
}

}  // namespace

std::string build_dossier(Connection& db, std::string_view today, std::string_view focus) {
  const Topics topics = overview(db, focus);
  std::string text = header(db, today, focus);
  // Topics in maintenance are listed as mastered, with no mark to tell them apart.
  text += counted_line("MASTERED", slugs_in(topics, {State::Mastered, State::Maintenance}));
  text += transferable(db, focus);
  // These items contain commas of their own, hence the semicolon between them.
  text += counted_line("STRUGGLING", struggles(db, topics), "; ");
  text += indented_list("RECENT EXIT-CHECK MISCONCEPTIONS", evidence::misconceptions(db, focus));
  text += counted_line("PRACTICING", slugs_in(topics, {State::Practicing}));
  text += counted_line("INTRODUCED, NOT YET QUIZZED", slugs_in(topics, {State::Introduced}));
  // Chosen by review date and not by state, so a topic listed here can also stand in a section
  // above.
  text += counted_line("DUE FOR REVIEW", due_reviews(db, today, focus));
  text += indented_list("RECENT COURSES", evidence::recent_lessons(db, focus));
  // Printed even when the count is 0, unlike the lists, which vanish when empty.
  text += fmt::format("PRACTICAL WORK: {} exercise(s) completed with evidence.\n",
                      evidence::completed_exercises(db, focus));
  text += indented_list("RECENT PRACTICE EVIDENCE", evidence::reflections(db, focus));
  return text + profile_notes(db);
}

}  // namespace reva::mastery
