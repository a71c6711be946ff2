#include "agents/store/ledger.hpp"

#include <algorithm>
#include <cmath>

#include "agents/store/access.hpp"
#include "agents/store/policy.hpp"
#include "agents/store/usage.hpp"

namespace reva::agents::store {
namespace {

using enum db::SideWrite::Meanwhile;

void admit_video_stage(RunnerId runner, bool is_fallback) {
  if (runner == RunnerId::ClaudeCli || runner == RunnerId::CodexCli) {
    if (is_fallback) throw GenError::provider_api("Video lessons never move to a fallback runner.");
    return;
  }
  switch (kind(runner)) {
    case RunnerKind::Cli:
      throw GenError::provider_api(
          "Vellacord can't read this tool's usage or limits, so it can't warn you or stop at your "
          "cap.");
    case RunnerKind::Local:
      throw GenError::provider_api("Ollama video recaps come later, after a device check.");
    case RunnerKind::Api:
      throw GenError::provider_api(
          "Video lessons run only through Claude Code or Codex signed in to a subscription. One "
          "video can use $1-120 of model usage, and here that would be billed to your key.");
  }
}

bool is_metered(const Route& route) {
  const bool free = route.runner == RunnerId::OpenrouterApi && named_as_free(route.model);
  return kind(route.runner) == RunnerKind::Api && !free;
}

/// A call passes only while the month's whole spend is known, and is below the budget.
void check_budget(Connection& db) {
  const double budget = policy(db).monthly_budget_usd;
  if (!std::isfinite(budget) || budget <= 0) return;

  const auto month = current_month(db);
  const auto [spent, running] = db.one<std::pair<double, std::int64_t>>(R"sql(
      SELECT total(cost_usd), count(*) FILTER (WHERE status = 'running')
      FROM agent_calls WHERE metered = 1 AND substr(started_at, 1, 7) = ?1)sql",
                                                                        month);
  if (spent >= budget) {
    throw GenError::provider_api(fmt::format(
        "Monthly API budget reached (${:.2f} / ${:.2f}). Adjust it in Settings.", spent, budget));
  }
  if (!unknown_costs(db, month).waiting.empty()) {
    throw GenError::provider_api(
        "The API budget can't be checked while a call's cost is unknown. Settings, on the Usage "
        "tab, lists it: accept its unknown cost there to reopen the budget.");
  }
  if (running > 0) {
    throw GenError::provider_api(
        "API budget cannot be checked while another call is running. Try again once it finishes.");
  }
}

/// An absurd count must neither keep its call from being closed nor overflow the month's sums.
std::uint64_t capped(std::uint64_t tokens) {
  constexpr std::uint64_t max_tokens = 1'000'000'000'000;
  return std::min(tokens, max_tokens);
}

void record_usage(Connection& db, std::string_view call_id, const Usage& usage) {
  const auto as_text = [](const Json& value) { return json::write(value); };
  db.run(R"sql(
      UPDATE agent_calls
      SET input_tokens = ?2, output_tokens = ?3, cached_tokens = ?4, cache_write_5m_tokens = ?5,
          cache_write_1h_tokens = ?6, tokens_estimated = ?7, cost_usd = ?8,
          metered = coalesce(?9, metered), cli_session_id = ?10, num_turns = ?11,
          model_usage_json = ?12, rate_limit_json = ?13
      WHERE id = ?1)sql",
         call_id, usage.input_tokens.transform(capped), usage.output_tokens.transform(capped),
         capped(usage.cached_tokens), capped(usage.cache_write_5m_tokens),
         capped(usage.cache_write_1h_tokens), usage.tokens_estimated, usage.cost_usd, usage.metered,
         usage.cli_session_id, usage.num_turns, usage.model_usage.transform(as_text),
         usage.rate_limit.transform(as_text));
}

}  // namespace

void begin(const fs::path& database, std::string_view call_id, const RunRequest& request,
           const std::optional<std::string>& fallback_of) {
  const auto& route = request.route;
  if (request.is_video_stage()) admit_video_stage(route.runner, fallback_of.has_value());
  // A call that begins while a profile is restored waits for it, and then reads the budget that
  // the restore left.
  with_writer(database, Wait, [&](Connection& db) {
    // A paid call must outlive a power cut as one whose cost is unknown, which keeps the budget
    // shut until the learner settles it; any other running row is only a mark.
    std::optional<db::Unflushed> mark;
    if (!is_metered(route)) mark.emplace(db);
    // Check and insert share the write lock, so of two calls at once the second sees the first.
    Transaction write{db};
    if (is_metered(route)) check_budget(db);
    db.run(R"sql(
        INSERT INTO agent_calls
          (id, started_at, runner, model, purpose, owner_key, fallback_of, status, metered)
        VALUES (?1, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), ?2, ?3, ?4, ?5,
                (SELECT id FROM agent_calls WHERE id = ?6), 'running', ?7))sql",
           call_id, route.runner, route.model, request.purpose, request.owner_key, fallback_of,
           is_metered(route));
    write.commit();
  });
}

void finish_as(const fs::path& database, std::string_view call_id, const Outcome& outcome) {
  // What a call spent is kept across a restore, which leaves the ledger as it was.
  with_writer(database, Wait, [&](Connection& db) {
    Transaction write{db};
    const auto closed =
        db.run(R"sql(
        UPDATE agent_calls
        SET finished_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), status = ?2, model = ?3,
            duration_ms = ?4, error_kind = ?5
        WHERE id = ?1 AND status = 'running')sql",
               call_id, outcome.status, outcome.model, outcome.duration_ms, outcome.error_kind);
    if (closed != 1) throw storage_error("call record was changed or missing");
    if (outcome.usage) record_usage(db, call_id, *outcome.usage);
    write.commit();
  });
}

std::int64_t sweep_interrupted(const fs::path& database) {
  return with_writer(database, Wait, [](Connection& db) {
    return db.run(R"sql(
        UPDATE agent_calls
        SET finished_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), status = 'interrupted',
            error_kind = coalesce(error_kind, 'interrupted')
        WHERE status = 'running')sql");
  });
}

bool is_storage_failure(const GenError& error) {
  return std::string_view{error.what()}.contains(not_saved);
}

}  // namespace reva::agents::store
