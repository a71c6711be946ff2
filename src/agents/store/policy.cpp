/*
 * Stores the fallback runner, its model and the monthly budget as three settings, and turns them
 * into a Route for a call that needs a fallback. Writing checks the values together; reading
 * tolerates missing ones, and `fallback` parses the runner again because the stored text may name
 * none.
 */
#include "agents/store/policy.hpp"

#include "agents/store/access.hpp"
#include "base/text.hpp"
#include "storage/config.hpp"
#include "storage/setting_values.hpp"

namespace reva::agents::store {
namespace {

const db::Setting agent_key{"agent_fallback", db::Archived::Carried, names_no_runner_or_one};
const db::Setting model_key{"agent_fallback_model", db::Archived::Carried, holds_model};
const db::Setting budget_key{"agent_budget_monthly_usd", db::Archived::Carried, db::values::amount};
constexpr double max_budget_usd = 1'000'000;

}  // namespace

AgentPolicy policy(Connection& db) {
  try {
    const auto agent = db::get_config(db, agent_key);
    // A missing setting and the value `set_policy` writes for no fallback both read as none.
    return {agent == "" ? std::nullopt : agent,
            db::get_config(db, model_key).value_or(std::string{account_model}),
            db::get_config(db, budget_key).and_then(text::parse<double>).value_or(0)};
  } catch (const db::DbError& error) {
    // Callers that bring their own connection, such as the ledger's budget check, thus get a
    // GenError too.
    throw storage_error(error.what());
  }
}

void set_policy(Connection& db, const AgentPolicy& policy) {
  const auto& [agent, model, budget] = policy;
  // Written as a negated range so that NaN, which fails both comparisons, is refused. Both 0 and
  // 1,000,000 pass.
  if (!(budget >= 0 && budget <= max_budget_usd)) throw Refusal("invalid monthly budget");
  if (agent && !(parse_runner(*agent) && valid_model(model))) {
    throw Refusal("invalid fallback runner or model");
  }
  Transaction write{db};
  db::set_config(db, agent_key, agent.value_or(""));
  db::set_config(db, model_key, model);
  db::set_config(db, budget_key, fmt::format("{}", budget));
  write.commit();
}

std::optional<Route> fallback(const fs::path& database, std::string custom_bin) {
  const auto stored = with_connection(database, policy);
  if (!stored.fallback_agent) return std::nullopt;
  const auto runner = parse_runner(*stored.fallback_agent);
  if (!runner) throw GenError::provider_api("unknown configured fallback runner");
  return Route{*runner, effective_model(*runner, stored.fallback_model), std::move(custom_bin)};
}

}  // namespace reva::agents::store
