/*
 * Turns the differing rate-limit reports of Codex and Claude Code into one summary. `read` first
 * unwraps the event, then picks the reader by the keys it finds: Codex states are worked out from
 * several flags, while Claude's words are mostly passed on.
 */
#include "agents/store/rate_limit.hpp"

namespace reva::agents::store {
namespace {

constexpr int five_hours_in_minutes = 5 * 60;
constexpr int seven_days_in_minutes = 7 * 24 * 60;

bool is_set(const Json& report, std::string_view path) {
  return json::bool_at(report, path) == true;
}

// Picks the window nearer its limit: with primary at 40 and secondary at 70 it is the secondary,
// which also wins a tie. A window without a percentage counts as 0. The result refers into
// `report`, so it must not outlive it.
const Json& fuller_window(const Json& report) {
  const auto& primary = json::at(report, "/primary");
  const auto& secondary = json::at(report, "/secondary");
  if (!secondary.is_object()) return primary;
  if (!primary.is_object()) return secondary;
  const auto used = [](const Json& window) {
    return json::number_at(window, "/used_percent").value_or(0);
  };
  return used(secondary) >= used(primary) ? secondary : primary;
}

// 300 minutes gives "five_hour" and 10,080 gives "seven_day"; other lengths stay unnamed.
std::optional<std::string> window_name(const Json& window) {
  const auto minutes = json::int_at(window, "/window_minutes");
  if (minutes == five_hours_in_minutes) return "five_hour";
  if (minutes == seven_days_in_minutes) return "seven_day";
  return std::nullopt;
}

RateLimitSummary from_codex(const Json& report) {
  const bool any_limit = !json::at(report, "/rate_limit_reached_type").is_null();
  const bool plan_limit = json::text_at(report, "/rate_limit_reached_type") == "rate_limit_reached";
  // Reaching the plan's own limit still leaves room for credits, but another kind of limit, or
  // reached spend control, rules them out. So a reached plan limit with credits gives status
  // "rejected", overage "allowed" and `using_overage` true.
  const bool may_spend = (plan_limit || !any_limit) && !is_set(report, "/spend_control_reached");
  const bool credits =
      may_spend && (is_set(report, "/credits/has_credits") || is_set(report, "/credits/unlimited"));
  const auto& window = fuller_window(report);
  return {.status = may_spend && !plan_limit ? "allowed" : "rejected",
          .window = window_name(window),
          .resets_at = json::int_at(window, "/resets_at"),
          .utilization = json::number_at(window, "/used_percent").transform([](double percent) {
            // Codex reports percent and the summary holds a share: 42 becomes 0.42. Claude's
            // figure is taken undivided.
            return percent / 100;
          }),
          .overage_status = credits ? "allowed" : "rejected",
          .using_overage = plan_limit && credits};
}

RateLimitSummary from_claude(const Json& report) {
  const auto window = json::text_at(report, "/rateLimitType");
  return {.status = json::text_at(report, "/status"),
          .window = window,
          .resets_at = json::int_at(report, "/resetsAt"),
          .utilization = json::number_at(report, "/utilization"),
          .overage_status = json::text_at(report, "/overageStatus"),
          .using_overage = is_set(report, "/isUsingOverage") || is_set(report, "/overageInUse") ||
                           window == "overage"};
}

}  // namespace

std::optional<RateLimitSummary> RateLimitSummary::read(const Json& value) {
  const auto& report = rate_limit_report(value);
  if (!report.is_object()) return std::nullopt;
  // Tested on the unwrapped report, since these keys lie inside the wrapper when there is one.
  const bool by_codex = report.contains("primary") || report.contains("rate_limit_reached_type");
  return by_codex ? from_codex(report) : from_claude(report);
}

// Returns a reference into `event`, which has to stay alive while the report is used.
const Json& rate_limit_report(const Json& event) {
  return event.contains("rate_limit_info") ? json::at(event, "/rate_limit_info") : event;
}

}  // namespace reva::agents::store
