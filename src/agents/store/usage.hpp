#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "agents/store/ledger.hpp"
#include "agents/store/rate_limit.hpp"
#include "storage/sqlite.hpp"

/// The ledger as the learner reads it.
namespace reva::agents::store {

/// One runner's calls in a month: either those billed to a key, or the others.
struct RunnerMonth {
  std::string runner;
  bool metered = false;
  std::uint64_t calls = 0;
  std::uint64_t running = 0;
  std::uint64_t succeeded = 0;
  std::uint64_t failed = 0;
  std::uint64_t usage_limited = 0;
  std::uint64_t interrupted = 0;
  std::uint64_t cancelled = 0;
  std::optional<double> known_cost_usd;
  std::uint64_t unknown_cost_calls = 0;
  std::uint64_t overage_calls = 0;
  std::optional<double> overage_cost_usd;
  std::uint64_t input_tokens = 0;
  std::uint64_t output_tokens = 0;
  std::uint64_t cached_tokens = 0;
  std::uint64_t cache_write_5m_tokens = 0;
  std::uint64_t cache_write_1h_tokens = 0;
};
BOOST_DESCRIBE_STRUCT(RunnerMonth, (),
                      (runner, metered, calls, running, succeeded, failed, usage_limited,
                       interrupted, cancelled, known_cost_usd, unknown_cost_calls, overage_calls,
                       overage_cost_usd, input_tokens, output_tokens, cached_tokens,
                       cache_write_5m_tokens, cache_write_1h_tokens))

/// A finished call, billed to a key, whose cost nobody reported.
struct UnknownCostCall {
  std::string id;
  std::string started_at;
  std::string runner;
  std::string model;
  std::string purpose;
  CallStatus status = CallStatus::Failed;
  std::optional<std::string> error_kind;
};
BOOST_DESCRIBE_STRUCT(UnknownCostCall, (),
                      (id, started_at, runner, model, purpose, status, error_kind))

struct MonthSummary {
  std::string month;
  std::vector<RunnerMonth> runners;
  std::vector<UnknownCostCall> unacknowledged;
  std::uint64_t acknowledged_total = 0;
};
BOOST_DESCRIBE_STRUCT(MonthSummary, (), (month, runners, unacknowledged, acknowledged_total))

/// The columns of a call that are shown as they are stored.
struct CallColumns {
  std::string id;
  std::string started_at;
  std::string runner;
  std::string model;
  std::string purpose;
  std::optional<std::string> owner_key;
  bool metered = false;
  CallStatus status = CallStatus::Running;
  std::optional<std::uint64_t> duration_ms;
  std::optional<double> cost_usd;
  std::optional<std::uint64_t> input_tokens;
  std::optional<std::uint64_t> output_tokens;
  std::optional<std::uint64_t> cached_tokens;
  std::optional<std::uint64_t> cache_write_5m_tokens;
  std::optional<std::uint64_t> cache_write_1h_tokens;
  bool tokens_estimated = false;
  std::optional<std::string> error_kind;
  std::optional<std::string> fallback_of;
  std::optional<std::string> cli_session_id;
  std::optional<std::uint32_t> num_turns;
};
BOOST_DESCRIBE_STRUCT(CallColumns, (),
                      (id, started_at, runner, model, purpose, owner_key, metered, status,
                       duration_ms, cost_usd, input_tokens, output_tokens, cached_tokens,
                       cache_write_5m_tokens, cache_write_1h_tokens, tokens_estimated, error_kind,
                       fallback_of, cli_session_id, num_turns))

struct CallSummary : CallColumns {
  static CallSummary from_row(const db::Row& row);

  std::optional<RateLimitSummary> rate_limit;
};
BOOST_DESCRIBE_STRUCT(CallSummary, (CallColumns), (rate_limit))

/// A month's calls of unknown cost, newest first.
struct UnknownCosts {
  std::vector<UnknownCostCall> all;
  /// Those that keep the budget shut until the learner accepts them.
  std::vector<UnknownCostCall> waiting;
};

/// "2026-03" in UTC, by the clock that stamps the ledger's rows.
std::string current_month(Connection& db);
UnknownCosts unknown_costs(Connection& db, std::string_view month);
/// The calls of unknown cost that the learner accepted; a damaged list accepts nothing.
std::set<std::string> accepted_ids(Connection& db);

MonthSummary month_summary(const fs::path& database);
/// The latest calls, newest first.
std::vector<CallSummary> recent(const fs::path& database);
/// Accepts the waiting calls, provided that `ids` are exactly those, so that none passes unseen.
void acknowledge_unknown(const fs::path& database, const std::vector<std::string>& ids);

}  // namespace reva::agents::store
