#pragma once

#include <optional>
#include <string>

#include "agents/error.hpp"
#include "storage/sqlite.hpp"

namespace reva::agents::store {

/// The learner's fallback runner and monthly budget.
struct AgentPolicy {
  std::optional<std::string> fallback_agent;
  std::string fallback_model;
  /// 0 is no budget.
  double monthly_budget_usd = 0;
};
BOOST_DESCRIBE_STRUCT(AgentPolicy, (), (fallback_agent, fallback_model, monthly_budget_usd))

AgentPolicy policy(Connection& db);
void set_policy(Connection& db, const AgentPolicy& policy);

/// The route to hand to `Runner::run`, if the learner has chosen a fallback.
std::optional<Route> fallback(const fs::path& database, std::string custom_bin);

}  // namespace reva::agents::store
