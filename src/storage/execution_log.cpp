/*
 * Log lines go into one table and come back as the lines of a run, as the tail of the whole log,
 * or as one summary for each run. Row ids decide which line is older when a run is trimmed or
 * read, while the stored times decide what is pruned and how summaries are sorted. A summary takes
 * its outcome from the job if there is one, then from the run now open, and last from the wording
 * of its final line.
 */
#include "storage/execution_log.hpp"

#include <algorithm>

#include "base/lists.hpp"
#include "base/text.hpp"

namespace reva::execution_log {
namespace {

// "fix:12" gives "fix"; an id without a colon, or with a word before it that is not listed here,
// counts as "lesson".
std::string_view activity_of(std::string_view run_id) {
  const auto parts = text::split_once(run_id, ":");
  const bool named =
      parts && lists::one_of(parts->first, {"fix", "bank", "draft", "audio", "review", "voices",
                                            "sources", "searxng", "video-tools"});
  return named ? parts->first : "lesson";
}

/// A run as the database knows it, before it is known whether it still runs.
struct StoredRun {
  RunSummary summary;
  std::optional<std::string> job_status;
  std::string last_line;

  static StoredRun from_row(const db::Row& row) {
    StoredRun stored;
    auto& run = stored.summary;
    // The targets follow the column order of the query in `runs`, not the order of the struct's
    // fields, so a column moved there must move here too.
    row.read(run.run_id, run.course_id, run.started_at, run.last_at, run.lines, stored.job_status,
             run.error, run.label, stored.last_line);
    run.activity = activity_of(run.run_id);
    return stored;
  }

  // A job's status wins even for the run now open. The view may point into `job_status`, so it
  // must be copied while this object lives, as `runs` does.
  std::string_view outcome(std::optional<std::string_view> current_run_id) const {
    if (job_status) return *job_status;
    if (current_run_id == summary.run_id) return "running";
    return summary.activity == "lesson" ? "unknown" : ended(last_line);
  }
};

}  // namespace

void append(Connection& db, const std::optional<Run>& run, std::string_view line, Instant now) {
  const auto at = time::rfc3339(now);
  // A line outside a run has no count limit; only its age removes it.
  if (!run) {
    db.run("INSERT INTO execution_log_lines (at, line) VALUES (?1, ?2)", at, line);
    return;
  }
  db.run("INSERT INTO execution_log_lines (at, run_id, course_id, line) VALUES (?1, ?2, ?3, ?4)",
         at, run->run_id, run->course_id, line);
  // With 4000 lines kept, the offset lands on the 4001st newest, and that line goes with all older
  // ones of the run. In a shorter run the inner query finds no row, the comparison with null holds
  // for no line, and nothing is deleted.
  db.run(R"sql(
    DELETE FROM execution_log_lines WHERE run_id = ?1 AND id <= (
      SELECT id FROM execution_log_lines WHERE run_id = ?1 ORDER BY id DESC LIMIT 1 OFFSET ?2))sql",
         run->run_id, lines_kept_per_run);
}

std::int64_t prune(Connection& db, Instant now) {
  // The times are compared as text, which works because `append` writes them with the same
  // function.
  return db.run("DELETE FROM execution_log_lines WHERE at < ?1", time::rfc3339(now - retention));
}

std::vector<LogLine> lines(Connection& db, std::string_view run_id) {
  return db.all<LogLine>(
      "SELECT id, at, run_id, course_id, line FROM execution_log_lines "
      "WHERE run_id = ?1 ORDER BY id",
      run_id);
}

std::vector<LogLine> recent(Connection& db, std::int64_t limit) {
  auto newest = db.all<LogLine>(
      "SELECT id, at, run_id, course_id, line FROM execution_log_lines ORDER BY id DESC LIMIT ?1",
      limit);
  // The limit has to count from the newest: of ids 7, 8 and 9 a limit of 2 reads 9 and 8, returned
  // as 8 and 9.
  std::ranges::reverse(newest);
  return newest;
}

// The left joins keep runs that have no job, program or custom course. The label falls back from
// the program's to the course draft's, then to the course id, then to "desk".
std::vector<RunSummary> runs(Connection& db, std::int64_t limit,
                             std::optional<std::string_view> current_run_id) {
  // The runs and their counts are kept by the database as lines come and go, so that only two
  // lines of each run are read.
  static constexpr std::string_view newest_runs = R"sql(
    SELECT l.run_id, l.course_id, opening.at, l.at, run.lines, j.status, j.error,
           COALESCE(p.label, json_extract(c.draft_json, '$.label'), l.course_id, 'desk'), l.line
    FROM execution_log_runs run
    JOIN execution_log_lines opening
      ON opening.id = (SELECT MIN(id) FROM execution_log_lines WHERE run_id = run.run_id)
    JOIN execution_log_lines l
      ON l.id = (SELECT MAX(id) FROM execution_log_lines WHERE run_id = run.run_id)
    LEFT JOIN study_preparation_jobs j ON j.session_id = l.run_id
    LEFT JOIN classroom_programs p ON p.subject_id = l.course_id
    LEFT JOIN custom_courses c ON c.id = l.course_id
    ORDER BY l.at DESC LIMIT ?1)sql";
  return lists::map(db.all<StoredRun>(newest_runs, limit), [&](const StoredRun& stored) {
    RunSummary summary = stored.summary;
    summary.outcome = stored.outcome(current_run_id);
    return summary;
  });
}

std::string_view ended(std::string_view last_line) {
  const auto line = text::lower(last_line);
  const auto says = [&](std::initializer_list<std::string_view> phrases) {
    return std::ranges::any_of(phrases, [&](auto phrase) { return line.contains(phrase); });
  };
  // Failure is tested first because "nothing was applied" also contains "applied" and would
  // otherwise count as done.
  if (says({"failed", "could not", "nothing was applied"})) return "failed";
  if (says({"drafted", "finding(s)", "checked", "written", "applied", "issue(s) remain"})) {
    return "done";
  }
  return "unknown";
}

}  // namespace reva::execution_log
