/*
 * Decides whether a video may go on and what it may use. `stage_blocker` is asked before a stage
 * and gives the first reason to wait, as a kind and a sentence for the learner. `caps` turns the
 * confirmed brief into the limits of a new take, or throws `Refusal`. `capped` looks back at a
 * finished run to tell whether a limit ended it. Limits hold for a video over all its takes, so
 * earlier spending is counted in.
 */
#include "video/flow/blockers.hpp"

#include <chrono>
#include <cmath>

#include "agents/job/watch.hpp"
#include "base/text.hpp"
#include "video/brief/facts.hpp"
#include "video/brief/settings.hpp"
#include "video/flow/final.hpp"
#include "video/flow/view.hpp"
#include "video/jobs/rows.hpp"
#include "video/tier.hpp"

namespace reva::video::flow {
namespace {

using namespace std::chrono_literals;

// What the next stage may take of the desk, whatever the tier: a class that prepares inside it
// holds the video back.
constexpr auto next_stage_window = 900s;

std::string local(Instant instant, const std::string& form) {
  return time::format(time::Zone::system().to_local(instant), form);
}

std::optional<Blocker> class_ahead(Connection& db, Instant now) {
  for (const auto& ahead : brief::classes_ahead(db, time::study_day(), now)) {
    // The first class that collides is reported. For a class at 18:00, whose preparation starts at
    // 17:40, the video is held from just after 17:25.
    if (brief::collides(ahead, now, next_stage_window.count())) {
      // The 15 in the sentence is `next_stage_window` in minutes, written out by hand, so the two
      // must change together.
      return Blocker{"class",
                     fmt::format("Your {} class at {} prepares its lesson inside the {} minutes "
                                 "the next stage may take, so the video waits. Resume it after "
                                 "the class.",
                                 ahead.label, local(ahead.fires_at, "%H:%M"), 15)};
    }
  }
  return std::nullopt;
}

std::optional<Blocker> plan_limit(Connection& db, const Row& row, bool overage_opt_in,
                                  Instant now) {
  const auto use = brief::last_plan_use(db, row.runner);
  if (!use) return std::nullopt;
  const auto& summary = use->summary;
  // Without a reset time there is no telling when the limit ends, so such a report doesn't block.
  if (summary.status != "rejected" || !summary.resets_at) return std::nullopt;
  const auto resets = Instant{std::chrono::seconds{*summary.resets_at}};
  // Once the reset has passed, the stored rejection is out of date and no longer holds the video
  // back.
  if (resets <= now) return std::nullopt;
  // Opting in isn't enough by itself: the report must also show that overage is in use, or the
  // rejection still stands.
  if (overage_opt_in && agents::job::overage_in_use(summary)) return std::nullopt;
  return Blocker{"usage-limit",
                 fmt::format("Your {} plan's limit is reached until {}. Resume the video after "
                             "that.",
                             agents::label(row.runner), local(resets, "%a %H:%M"))};
}

}  // namespace

std::optional<std::string> studio_missing(const frames::Studio& studio, agents::VideoTier tier) {
  // For the other tiers this answers nothing without looking at the studio at all.
  if (tier != agents::VideoTier::Template) return std::nullopt;
  auto ready = studio_ready(studio);
  if (auto* missing = std::get_if<std::string>(&ready)) return std::move(*missing);
  return std::nullopt;
}

// The order is part of the answer, since the learner is told one reason only. The desk's own state
// comes first because it needs no database; after that the lock is taken once and held for the
// remaining checks.
std::optional<Blocker> stage_blocker(Desk& desk, const Row& row, bool overage_opt_in, Instant now) {
  if (desk.locked()) {
    return Blocker{"lock",
                   "The desk is locked for study, so the video paused before its next stage. "
                   "Resume it once the session is over."};
  }
  const auto prepared = [&] {
    if (desk.preparing_ahead.load()) return true;
    // Only a test: the entry is let go as soon as it is compared, so asking doesn't shut out the
    // lesson's preparation.
    return desk.prep_gate.try_enter() == nullptr;
  };
  if (prepared()) {
    return Blocker{"class",
                   "A class's lesson is being prepared, so the video paused before its next "
                   "stage. Resume it once that lesson is ready."};
  }

  auto db = desk.db.lock();
  if (auto blocker = class_ahead(db, now)) return blocker;
  // The dollar budget is checked for Claude alone, because Codex reports no price to count against
  // it.
  if (row.runner == agents::RunnerId::ClaudeCli) {
    const auto budget = settings::read(db).monthly_budget_usd;
    // Less than a cent left counts as spent, which also absorbs rounding in the sum. With a budget
    // of $200, spending of $199.995 blocks and $199.98 doesn't.
    if (budget - brief::month_spend(db).spent_usd < 0.01) {
      return Blocker{"budget", budget_spent(budget)};
    }
  }
  if (!overage_opt_in) {
    if (auto refusal = jobs::overage_ahead(db, row.runner, now)) {
      return Blocker{"overage", std::move(*refusal)};
    }
  }
  if (auto blocker = plan_limit(db, row, overage_opt_in, now)) return blocker;
  if (row.cap_used_percent) {
    const auto used = video_plan_percent(db, desk.data_dir, row.video_id);
    // Reaching the cap is enough: at a cap of 10%, a video that has used exactly 10% waits.
    if (used >= *row.cap_used_percent) {
      return Blocker{"cap", fmt::format("This video has used {}% of your {} plan's limit, its cap "
                                        "of {}%. Raise the cap to go on.",
                                        no_decimals(used), agents::label(row.runner),
                                        no_decimals(*row.cap_used_percent))};
    }
  }
  return std::nullopt;
}

Caps caps(const brief::Brief& brief, const brief::Confirmed& confirmed,
          const std::optional<Row>& earlier) {
  const auto& confirm = brief.confirm;
  // The learner confirmed what an earlier reading of the brief asked for. If it asks for something
  // else now, that consent doesn't carry over.
  if (confirmed.kind != confirm.kind) {
    throw Refusal("What this video asks you to confirm has changed. Read the brief again.");
  }
  if (!confirmed.ticked) {
    if (confirm.kind == brief::ConfirmKind::Button) {
      throw Refusal("Press \"{}\" to start this take.", confirm.label);
    }
    throw Refusal("Tick the box to confirm you understand what this video can cost.");
  }
  const auto& tier = tier::row(brief.chose.tier);
  if (brief.runner.id == agents::RunnerId::CodexCli) {
    std::optional<std::int64_t> tokens;
    // The video's existing token cap comes before the one in the brief, so a new take doesn't
    // quietly change it.
    if (earlier && earlier->cap_tokens) {
      tokens = earlier->cap_tokens;
    } else if (confirm.cap_tokens) {
      tokens = static_cast<std::int64_t>(*confirm.cap_tokens);
    }
    // Earlier takes count against the cap, and spending that was never recorded counts as zero.
    if (earlier && tokens && earlier->video_spent_tokens.value_or(0) >= *tokens) {
      throw Refusal("This video's token cap is spent over its takes, so a new take can't start.");
    }
    const auto percent = earlier && earlier->cap_used_percent ? earlier->cap_used_percent
                                                              : tier.codex_cap_plan_percent;
    return {.cap_tokens = tokens, .cap_percent = percent};
  }

  const auto spent = earlier ? earlier->video_spent_usd.value_or(0) : 0.0;
  // The cap covers the whole video, so what is already spent is added to the tier's cap. With a
  // tier cap of $20 and $12 spent, the learner may type up to $32.
  const auto most = spent + tier.cap_usd;
  double cap = tier.cap_usd;
  if (confirm.kind == brief::ConfirmKind::CheckboxAndCap && !confirmed.cap_usd) {
    throw Refusal("Type the cap this video stops at, up to {}.", money(most));
  }
  if (confirmed.cap_usd) {
    const auto typed = *confirmed.cap_usd;
    // The test for a finite number is needed because NaN would pass both comparisons.
    if (!std::isfinite(typed) || typed > most || typed < 1) {
      throw Refusal("A {} stops at a cap from $1 to {}.", text::lower(tier.label), money(most));
    }
    cap = cents_down(typed);
  } else if (earlier && earlier->cap_usd) {
    cap = *earlier->cap_usd;
  }
  // At least a cent must be left, or the take would have nothing to spend.
  if (cap - spent < 0.01) {
    throw Refusal(
        "This video has used {} of its {} cap over its takes. Type a higher cap to make a new "
        "take.",
        money(std::round(spent * 100) / 100), money(cap));
  }
  // The estimate is held to the cap: a $5 cap with a planning figure of $8 gives an estimate of
  // $5.
  return {.cap_usd = cap, .estimate_usd = std::min(cap, tier.planning_usd)};
}

bool capped(const agents::job::StageRun& run) {
  const agents::Usage* usage = nullptr;
  std::optional<agents::StopKind> kind;
  if (const auto* stopped = std::get_if<agents::job::Stopped>(&run.outcome)) {
    kind = stopped->kind;
    usage = &stopped->usage;
  } else if (const auto* done = std::get_if<agents::job::Done>(&run.outcome)) {
    // A run can finish its work and still have met a limit late; that counts like a stop.
    if (done->late) kind = done->late->kind;
    usage = &done->usage;
  }
  // Also answers for a run that wasn't stopped at all. `kind` is set only in the branches that set
  // `usage`, so past this line `usage` isn't null.
  if (kind != agents::StopKind::BudgetStop && kind != agents::StopKind::Cap) return false;
  if (usage->cost_usd) return true;
  // Without a price, the run counts as capped only when it has no token counts either. Tokens
  // without a price answer false.
  return !usage->input_tokens && !usage->output_tokens;
}

}  // namespace reva::video::flow
