/*
 * Keeps a take's lesson_video row in step with the stages run for it. `begin_row` checks the row,
 * narrows the stage's caps to what the video has left and marks it running; `record_start` then
 * adds the process, and `end_row` books the spend and writes how the stage ended. Each of the
 * three updates tests the status again in its WHERE clause, so a row that something else changed
 * in between is left alone and the caller gets an error.
 */
#include "video/jobs/rows.hpp"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "agents/store/access.hpp"
#include "video/jobs/registry.hpp"

namespace reva::video::jobs {
namespace {

using agents::RunnerId;
using agents::StopKind;
using agents::store::storage_error;
using agents::store::with_writer;
using enum db::SideWrite::Meanwhile;
using enum StopKind;

constexpr std::string_view no_longer_running = "the video job is no longer running";

// The members follow the column order of the SELECT in `begin_row`. The two spent values are sums
// over every take of the video, while the caps are those of this take's row.
struct JobRow {
  std::string runner;
  std::string session_id;
  std::string status;
  std::optional<double> cap_usd;
  std::optional<double> spent_usd;
  std::optional<std::int64_t> cap_tokens;
  std::optional<std::int64_t> spent_tokens;
  std::int64_t overage_opt_in = 0;
};
BOOST_DESCRIBE_STRUCT(JobRow, (),
                      (runner, session_id, status, cap_usd, spent_usd, cap_tokens, spent_tokens,
                       overage_opt_in))

struct Ended {
  std::string status;
  // Empty only when the stage finished with no stop, which leaves the row running.
  std::optional<std::string> stop_kind;
  std::optional<std::string> detail;
};

Ended stopped_as(StopKind kind, const std::string& words) {
  const auto [status, stop_kind] = stopped_row(kind);
  return {std::string{status}, std::string{stop_kind}, words};
}

// Turns a stage's result into the row's next state. A stage that finished although a stop came
// late is written as stopped, so the stop isn't lost. A plain finish stays "running", as the take
// keeps its place between stages, and `begin_row` accepts such a row for the take's next stage.
Ended ending_of(const RunResult& result) {
  if (const auto* error = std::get_if<GenError>(&result)) return {"failed", "error", error->what()};
  const auto& outcome = std::get<StageRun>(result).outcome;
  if (const auto* stopped = std::get_if<agents::job::Stopped>(&outcome)) {
    return stopped_as(stopped->kind, stopped->words);
  }
  const auto& done = std::get<agents::job::Done>(outcome);
  if (done.late) return stopped_as(done.late->kind, done.late->words);
  return {"running", std::nullopt, std::nullopt};
}

}  // namespace

// Usage limits, overage and caps pause the take, the learner's stop cancels it, and a quit
// interrupts it. `begin_row` refuses a cancelled take but lets a paused, interrupted or failed one
// start again. Kinds not named here fall to "failed".
StoppedRow stopped_row(StopKind kind) {
  switch (kind) {
    case UsageLimit: return {"paused", "usage-limit"};
    case Overage: return {"paused", "overage"};
    case Cap:
    case BudgetStop: return {"paused", "cap"};
    case Learner: return {"cancelled", "learner"};
    case Quit: return {"interrupted", "quit"};
    default: return {"failed", "error"};
  }
}

// rowid settles calls with the same start time in favour of the row with the higher one. Calls
// without a report are passed over, so the answer may come from an older call.
std::optional<std::string> latest_rate_limit(Connection& db, RunnerId runner) {
  return db.first<std::string>(
      "SELECT rate_limit_json FROM agent_calls WHERE runner=?1 AND rate_limit_json IS NOT NULL "
      "ORDER BY started_at DESC,rowid DESC LIMIT 1",
      agents::id(runner));
}

// Returns a copy of the spec that the stage has to run with, since the caller's own may allow more
// than the video has left. Each refusal is thrown before the row is touched.
JobSpec begin_row(const fs::path& database, const std::string& take, const JobSpec& spec) {
  return with_writer(database, Wait, [&](Connection& db) {
    const auto row = db.first<JobRow>(
        "SELECT runner,session_id,status,cap_usd,(SELECT SUM(t.spent_usd) FROM lesson_video t "
        "WHERE t.video_id=v.video_id),cap_tokens,(SELECT SUM(t.spent_tokens) FROM lesson_video t "
        "WHERE t.video_id=v.video_id),overage_opt_in FROM lesson_video v WHERE id=?1",
        take);
    if (!row) throw refuse("This video job no longer exists.");
    if (row->runner != agents::id(spec.runner)) {
      throw refuse("This video is made on another runner, and a stage never moves to another.");
    }
    if (spec.owner != "session:" + row->session_id) {
      throw refuse("This stage belongs to another lesson's video.");
    }
    if (row->status == "cancelled" || row->status == "done") {
      throw refuse("This video has ended; a new take makes it again.");
    }
    const bool opted_in = row->overage_opt_in == 1;
    if (spec.extra_usage && !opted_in) {
      throw refuse("This video isn't allowed to use extra usage, so no stage of it runs on it.");
    }
    auto narrowed = spec;
    // Follows the row, not the request: a video that opted in gets extra usage even when the spec
    // didn't ask for it.
    narrowed.extra_usage = opted_in;
    if (spec.runner == RunnerId::ClaudeCli) {
      if (!row->cap_usd) throw refuse("This video has no cap, so no stage of it starts.");
      // With a cap of 5.00 and 3.50 spent, 1.50 is left: a spec asking for 2.00 gets 1.50, one
      // asking for 1.00 keeps 1.00. Overspending gives 0 instead of a negative cap.
      const double left = std::max(0.0, *row->cap_usd - row->spent_usd.value_or(0));
      narrowed.usd_cap = spec.usd_cap ? std::min(*spec.usd_cap, left) : left;
    } else {
      if (!row->cap_tokens) throw refuse("This video has no cap, so no stage of it starts.");
      // Clamped at zero before the cast, because a negative remainder would become a huge unsigned
      // allowance.
      const auto left = static_cast<std::uint64_t>(
          std::max<std::int64_t>(0, *row->cap_tokens - row->spent_tokens.value_or(0)));
      narrowed.token_cap = spec.token_cap ? std::min(*spec.token_cap, left) : left;
    }
    if (!opted_in) {
      if (auto refusal = overage_ahead(db, spec.runner, time::now())) throw refuse(*refusal);
    }
    // The UPDATE below tests this again. Asking here first gives the learner the real reason
    // instead of the general message about a changed video.
    if (db.one<std::int64_t>("SELECT COUNT(*) FROM lesson_video WHERE status='running' AND id<>?1",
                             take) > 0) {
      throw refuse("Another video is being made. One video is made at a time.");
    }
    // Only the take as it was read above starts: a stop or a discard meanwhile stands.
    const auto changed = db.run(
        "UPDATE lesson_video SET status='running',stop_kind=NULL,stop_detail=NULL,"
        "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1 AND status=?2 AND NOT EXISTS "
        "(SELECT 1 FROM lesson_video WHERE status='running' AND id<>?1)",
        take, row->status);
    if (changed != 1) throw refuse("This video changed as its stage began. Look at it again.");
    return narrowed;
  });
}

void record_start(const fs::path& database, const std::string& take, std::int32_t pgid,
                  const std::string& started) {
  const auto changed = with_writer(database, Wait, [&](Connection& db) {
    return db.run(
        "UPDATE lesson_video SET pgid=?2,process_started_at=?3,updated_at=strftime('%Y-"
        "%m-%dT%H:%M:%fZ','now') WHERE id=?1 AND status='running'",
        take, static_cast<std::int64_t>(pgid), started);
  });
  // No row changed means the take was stopped, ended or removed after `begin_row`, so the caller
  // learns that the process it started has no running row.
  if (changed == 0) throw storage_error(no_longer_running);
}

void end_row(const fs::path& database, const std::string& take, const JobSpec& spec,
             const RunResult& result) {
  auto ended = ending_of(result);
  std::optional<double> cost;
  std::optional<std::int64_t> tokens;
  if (const auto* run = std::get_if<StageRun>(&result)) {
    const auto& usage = std::visit(
        [](const auto& kind) -> const agents::Usage& { return kind.usage; }, run->outcome);
    // A missing, negative or non-finite cost stays unknown, so it can't corrupt the running sum.
    if (usage.cost_usd && std::isfinite(*usage.cost_usd) && *usage.cost_usd >= 0)
      cost = usage.cost_usd;
    // Both counts have to be known. With only one of them, spent_tokens is left as it was instead
    // of being raised by a part.
    if (spec.runner == RunnerId::CodexCli && usage.input_tokens && usage.output_tokens &&
        *usage.input_tokens <=
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) -
                *usage.output_tokens) {
      tokens = static_cast<std::int64_t>(*usage.input_tokens + *usage.output_tokens);
    }
    // A spend that is not known cannot be held to the video's cap.
    const bool counted_tokens = usage.input_tokens || usage.output_tokens;
    // Tokens without a cost show that work was done at an unknown price, so even a stage that
    // finished well pauses the video. A cancelled take stays cancelled, and an earlier stop's
    // words are kept after the new ones.
    if (spec.runner == RunnerId::ClaudeCli && !cost && counted_tokens &&
        ended.status != "cancelled") {
      std::string detail =
          "What this stage spent is unknown, so the video's cap can't be checked. Review its "
          "spend before going on.";
      if (ended.detail) detail += " " + *ended.detail;
      ended = {"paused", "cap", detail};
    }
  }
  // An unknown spend leaves the column as it is, NULL included. A known one is added: NULL plus
  // 0.40 gives 0.40, and a further 0.25 gives 0.65. The process columns are cleared in the same
  // statement, so an ended row never points at a process.
  const auto changed = with_writer(database, Wait, [&](Connection& db) {
    return db.run(
        "UPDATE lesson_video SET pgid=NULL,process_started_at=NULL,spent_usd=CASE WHEN ?2 IS NULL "
        "THEN spent_usd ELSE COALESCE(spent_usd,0)+?2 END,spent_tokens=CASE WHEN ?3 IS NULL THEN "
        "spent_tokens ELSE COALESCE(spent_tokens,0)+?3 END,status=?4,stop_kind=?5,stop_detail=?6,"
        "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1 AND status='running'",
        take, cost, tokens, ended.status, ended.stop_kind, ended.detail);
  });
  if (changed == 0) throw storage_error(no_longer_running);
}

// Gives the refusal to show when the next stage would be billed past the plan. It rests on the
// last stored report, so no report, an unreadable one or one without a reset time lets the stage
// go on.
std::optional<std::string> overage_ahead(Connection& db, RunnerId runner, Instant now) {
  const auto report = latest_rate_limit(db, runner);
  if (!report) return std::nullopt;
  const auto value = json::try_parse(*report);
  if (!value) return std::nullopt;
  const auto summary = agents::store::RateLimitSummary::read(*value);
  // A reset time that has been reached, the current second included, means the report no longer
  // describes the plan's present state.
  if (!summary || !summary->resets_at || *summary->resets_at <= time::epoch_seconds(now)) {
    return std::nullopt;
  }
  if (!agents::job::overage_in_use(*summary)) return std::nullopt;
  const Instant reset{std::chrono::seconds{*summary->resets_at}};
  // Shown in the system's time zone as weekday and time, such as "Tue 14:05".
  const auto when = time::format(
      std::chrono::floor<std::chrono::seconds>(time::Zone::system().to_local(reset)), "%a %H:%M");
  if (runner == RunnerId::CodexCli) {
    return fmt::format(
        "Your plan's Codex limit is reached until {}, and credits would carry the "
        "next stage, billed past your plan. This video isn't allowed to use them.",
        when);
  }
  return fmt::format(
      "Your Claude plan's limit is reached until {}, and extra usage would carry "
      "the next stage, billed past your plan. This video isn't allowed to use it.",
      when);
}

}  // namespace reva::video::jobs
