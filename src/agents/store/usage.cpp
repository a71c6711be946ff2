/*
 * Reads the call ledger back for display and for the budget check. Months are the first seven
 * characters of `started_at`, in UTC like the clock that stamps it. Finished metered calls without
 * a cost are the unknown ones; those not yet accepted are waiting, and the ledger refuses metered
 * calls under a budget while any wait. Accepting them rewrites one setting that holds call ids.
 */
#include "agents/store/usage.hpp"

#include <set>

#include "agents/store/access.hpp"
#include "base/lists.hpp"
#include "storage/config.hpp"
#include "storage/setting_values.hpp"

namespace reva::agents::store {
namespace {

const db::Setting accepted_key{"agent_budget_acknowledged_unknown", db::Archived::Carried,
                               db::values::json};
constexpr int recent_calls = 40;

// The two WITH steps repeat in SQL what `rate_limit_report` and `from_claude` do, so a change
// there belongs here too. `->` yields JSON text, hence the comparison with 'true', while `->>`
// yields the bare string. Costs that are NULL drop out of the sums and are counted separately,
// running calls included.
std::vector<RunnerMonth> runner_months(Connection& db, std::string_view month) {
  return db.all<RunnerMonth>(R"sql(
      WITH reported AS (
        SELECT *, rate_limit_json ->
                    iif(rate_limit_json -> 'rate_limit_info' IS NULL, '$', '$.rate_limit_info')
                  AS report
        FROM agent_calls WHERE substr(started_at, 1, 7) = ?1),
      calls AS (
        SELECT *, report -> 'isUsingOverage' = 'true' OR report -> 'overageInUse' = 'true'
                    OR report ->> 'rateLimitType' = 'overage' AS overage
        FROM reported)
      SELECT runner, metered, count(*),
             count(*) FILTER (WHERE status = 'running'),
             count(*) FILTER (WHERE status = 'succeeded'),
             count(*) FILTER (WHERE status = 'failed'),
             count(*) FILTER (WHERE error_kind = 'usage-limit'),
             count(*) FILTER (WHERE status = 'interrupted'),
             count(*) FILTER (WHERE status = 'cancelled'),
             sum(cost_usd), count(*) FILTER (WHERE cost_usd IS NULL),
             count(*) FILTER (WHERE overage), sum(cost_usd) FILTER (WHERE overage),
             coalesce(sum(input_tokens), 0), coalesce(sum(output_tokens), 0),
             coalesce(sum(cached_tokens), 0), coalesce(sum(cache_write_5m_tokens), 0),
             coalesce(sum(cache_write_1h_tokens), 0)
      FROM calls GROUP BY runner, metered ORDER BY runner, metered)sql",
                             month);
}

}  // namespace

std::set<std::string> accepted_ids(Connection& db) {
  using Ids = std::set<std::string>;
  // A missing or unreadable list counts as empty, so calls accepted earlier wait again and do not
  // slip past the budget check.
  return db::get_config(db, accepted_key).and_then(json::try_read<Ids>).value_or(Ids{});
}

CallSummary CallSummary::from_row(const db::Row& row) {
  // The report must stay the last column of the query in `recent`, as it is found by position.
  // Text that does not parse leaves the summary without limits and does not fail the row.
  const auto report = row.get<std::optional<std::string>>(row.column_count() - 1);
  return {row.as<CallColumns>(), report.and_then(json::try_parse).and_then(RateLimitSummary::read)};
}

std::string current_month(Connection& db) {
  return db.one<std::string>("SELECT strftime('%Y-%m', 'now')");
}

// Running calls are left out because their cost may still arrive; the budget check counts them
// itself. Failed, cancelled and interrupted calls do count. The row id settles equal start times,
// newest first.
UnknownCosts unknown_costs(Connection& db, std::string_view month) {
  const auto all = db.all<UnknownCostCall>(R"sql(
      SELECT id, started_at, runner, model, purpose, status, error_kind FROM agent_calls
      WHERE metered = 1 AND status <> 'running' AND cost_usd IS NULL
        AND substr(started_at, 1, 7) = ?1
      ORDER BY started_at DESC, rowid DESC)sql",
                                           month);
  const auto accepted = accepted_ids(db);
  return {all, lists::filter(all, [&](const auto& call) { return !accepted.contains(call.id); })};
}

MonthSummary month_summary(const fs::path& database) {
  return with_connection(database, [](Connection& db) {
    const auto month = current_month(db);
    const auto [all, waiting] = unknown_costs(db, month);
    // The last value is the number already accepted: five unknown calls with two waiting give 3.
    return MonthSummary{month, runner_months(db, month), waiting, all.size() - waiting.size()};
  });
}

std::vector<CallSummary> recent(const fs::path& database) {
  return with_connection(database, [](Connection& db) {
    return db.all<CallSummary>(R"sql(
        SELECT id, started_at, runner, model, purpose, owner_key, metered, status, duration_ms,
               cost_usd, input_tokens, output_tokens, cached_tokens, cache_write_5m_tokens,
               cache_write_1h_tokens, tokens_estimated, error_kind, fallback_of, cli_session_id,
               num_turns, rate_limit_json
        FROM agent_calls ORDER BY started_at DESC, rowid DESC LIMIT ?1)sql",
                               recent_calls);
  });
}

void acknowledge_unknown(const fs::path& database, const std::vector<std::string>& ids) {
  if (ids.empty()) throw GenError::provider_api("There is no call of unknown cost to accept.");
  with_writer(database, db::SideWrite::Meanwhile::Refuse, [&](Connection& db) {
    Transaction write{db};
    const auto [all, waiting] = unknown_costs(db, current_month(db));
    // Compares order as well as content, so `ids` must come newest first, as `month_summary` lists
    // them. A call that joined the list since then, or a new month, makes the two differ.
    if (ids != lists::map(waiting, &UnknownCostCall::id)) {
      throw GenError::provider_api(
          "The calls of unknown cost changed since this list was read. Review them again before "
          "accepting.");
    }
    // Stores all of the month's unknown calls, not just the waiting ones, because the setting is
    // replaced whole: with a accepted and b and c waiting, saving only b and c would make a wait
    // again. Ids from earlier months drop out, which the check of the current month never looks
    // at.
    db::set_config(db, accepted_key, json::write(lists::map(all, &UnknownCostCall::id)));
    write.commit();
  });
}

}  // namespace reva::agents::store
