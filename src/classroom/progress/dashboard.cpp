/*
 * Builds the progress page from one snapshot of the database: summary figures, recent activity, a
 * page of lesson history and a row for each class. The status and the day are validated before the
 * snapshot opens, then three helpers fill one view. Completed lessons are counted once; the
 * summary reads their total, and the class rows take over the counts by subject, so the summary
 * must come first.
 */
#include "classroom/progress/dashboard.hpp"

#include "base/text.hpp"
#include "classroom/views/programs.hpp"
#include "domain/schedule/daily_pass.hpp"

namespace reva::progress {
namespace {

constexpr int activity_days = 28;

// For one subject the studied days are read as a list and the streak is counted from it; for all
// subjects `recent_days` supplies both figures.
void add_summary(DashboardView& view, Connection& db, Date today,
                 const std::optional<std::string>& subject_id, const CompletedLessons& lessons) {
  view.completed_sessions = lessons.lessons;
  if (subject_id) {
    const auto days = study_days(db, today, subject_id);
    view.study_days = std::ssize(days);
    view.streak = streaks(days, today).current;
  } else {
    const auto [days, streak] = recent_days(db, today);
    view.study_days = days;
    view.streak = streak;
  }
  const Date first = today - std::chrono::days{activity_days - 1};
  const Completions days = completions(db, first, today, subject_id);
  for (Date day = first; day <= today; day += std::chrono::days{1}) {
    const auto date = time::format_date(day);
    // A day without completed lessons has no entry in `days` and is shown as 0, which keeps the
    // chart free of gaps.
    view.activity.push_back({date, days.contains(date) ? total(days.at(date)) : 0});
  }
}

// `completed` is taken by value because `[]` inserts a zero for a class that has no completed
// lessons.
void add_classes(DashboardView& view, Connection& db, Counts completed) {
  for (const auto& program : classroom::program_progress_views(db, view.today)) {
    view.classes.push_back({.subject_id = program.subject_id,
                            .label = program.label,
                            .short_code = program.short_code,
                            .enabled = program.enabled,
                            .progress = program.progress,
                            .progress_label = program.progress_label,
                            .completed_sessions = completed[program.subject_id]});
  }
}

// `instr` takes `%` and `_` in a search literally, as `LIKE` would not. A null subject or status
// switches its own condition off.
constexpr std::string_view filter = R"sql(
    (?1 IS NULL OR subject_id = ?1) AND (?2 IS NULL OR status = ?2)
    AND (instr(lower(subject_id), lower(?3)) > 0 OR instr(lower(title), lower(?3)) > 0))sql";

/// Without a search, the filter keeps the lessons of the subject and status that have either a
/// subject or a title, which the study sessions' counts give without reading them.
constexpr std::string_view counted_study_lessons = R"sql(
    SELECT IFNULL(SUM(lessons), 0) FROM study_counts
    WHERE (?1 IS NULL OR subject_id = ?1) AND (?2 IS NULL OR status = ?2)
      AND (subject_id IS NOT NULL OR titled))sql";

std::int64_t history_total(Connection& db, const ProgressQuery& query, const std::string& search) {
  const auto count = [&](const std::string& lessons) {
    return db.one<std::int64_t>(fmt::format("SELECT COUNT(*) FROM ({})", lessons), query.subject_id,
                                query.status, search);
  };
  // A search has to look into each lesson's title and subject, so here the study sessions are read
  // along with the earlier stores.
  if (!search.empty()) return count(select_history("1", filter));
  return count(select_earlier_history("1", filter)) +
         db.one<std::int64_t>(counted_study_lessons, query.subject_id, query.status);
}

/// Counts the matching lessons, and reads whole only those on the page.
void add_history_page(DashboardView& view, Connection& db, const ProgressQuery& query) {
  const auto search = std::string{text::trim(query.search)};
  view.history_total = history_total(db, query, search);
  // With 17 lessons and a page size of 8, (17 - 1) / 8 makes 2 the last page, so a request for
  // page 9 gives page 2. With no lessons the page is 0.
  const auto last_page = std::max<std::int64_t>(view.history_total - 1, 0) / view.page_size;
  view.page = std::clamp<std::int64_t>(query.page, 0, last_page);

  // SQLite merges the stores' lessons in this order and stops at the end of the page.
  const auto on_page = db.all<std::pair<LessonSource, std::string>>(
      select_history("source, owner_id, date, started_at", filter) +
          " ORDER BY date DESC, started_at DESC, source, owner_id DESC LIMIT ?5 OFFSET ?4",
      query.subject_id, query.status, search, view.page * view.page_size, view.page_size);

  // The source picks the store to read, since a classroom and a language lesson can have the same
  // `owner_id`. Reading one by one keeps the page's order.
  for (const auto& [source, owner_id] : on_page) {
    const auto entry = select_lesson(
        "source, owner_id, date, subject_id, title, status, score, can_read, review", source);
    view.history.push_back(db.one<ProgressEntry>(entry, owner_id));
  }
}

}  // namespace

DashboardView read(Connection& db, std::string_view today, const ProgressQuery& query) {
  if (query.status && !enums::parse<classroom::LessonStatus>(*query.status)) {
    throw Refusal("Unknown progress status");
  }
  const Date day = domain::schedule::parse_study_day(today);

  // One transaction spans all the queries, so a lesson saved meanwhile by another connection
  // cannot make the total and the page disagree.
  Transaction snapshot{db, Transaction::Mode::Deferred};
  DashboardView view{.today = std::string{today}};
  CompletedLessons lessons = completed_lessons(db, day, query.subject_id);
  add_summary(view, db, day, query.subject_id, lessons);
  add_history_page(view, db, query);
  add_classes(view, db, std::move(lessons.by_subject));
  snapshot.commit();
  return view;
}

}  // namespace reva::progress
