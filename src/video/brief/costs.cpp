// What each tier of video costs on the chosen runner, as the brief shows it.

#include <cmath>

#include <fmt/format.h>

#include "base/text.hpp"
#include "video/brief/brief.hpp"

namespace reva::video::brief {

using agents::RunnerId;
using agents::VideoTier;

std::string money(double amount) {
  // A whole amount drops its cents, so 5.0 gives "$5" while 2.5 gives "$2.50".
  if (amount == std::floor(amount)) return fmt::format("${}", static_cast<std::int64_t>(amount));
  return fmt::format("${:.2f}", amount);
}

TierCost cost(const tier::TierSpec& row, RunnerId runner) {
  TierCost entry{.tier = row.kind,
                 .label = std::string{row.label},
                 .agent_time = row.agent_time_words(),
                 .basis = std::string{row.basis}};
  // Kept apart from the shared fields above because the Codex branch must not fill in dollar
  // figures: it limits a video by tokens and by percent of the plan instead.
  const auto dollars = [&] {
    entry.typical_usd = row.typical_usd;
    entry.planning_usd = row.planning_usd;
    entry.cap_usd = row.cap_usd;
  };
  if (runner == RunnerId::ClaudeCli) {
    entry.offered = true;
    dollars();
  } else if (runner == RunnerId::CodexCli) {
    // The row is still returned when the tier isn't offered, with the reason beside it, so the
    // brief can show the tier and say why.
    entry.offered = row.kind == VideoTier::Template;
    if (!entry.offered)
      entry.reason = "Codex makes template recaps only, until its longer runs are measured.";
    entry.cap_tokens = row.codex_cap_tokens;
    entry.cap_plan_percent = row.codex_cap_plan_percent;
    // The note quotes both caps, so it is written only when the row has both. The percent is
    // rounded to a whole number: 12.5 reads as 13%.
    if (row.codex_cap_tokens && row.codex_cap_plan_percent) {
      entry.note = fmt::format(
          "Codex reports no price, so this video stops at {} tokens or {}% of your weekly Codex "
          "limit. Vellacord shows no dollar figure until it has a price table to cite.",
          thousands(*row.codex_cap_tokens),
          static_cast<std::int64_t>(std::round(*row.codex_cap_plan_percent)));
    }
  } else {
    // Any other runner leaves `offered` at its default and gets a reason, yet the dollar figures
    // are filled in all the same.
    entry.reason = fmt::format("{} makes no {}.", agents::label(runner), text::lower(row.label));
    dollars();
  }
  return entry;
}

}  // namespace reva::video::brief
