#pragma once

#include <optional>
#include <string>

#include "agents/job/run.hpp"
#include "base/time.hpp"
#include "video/brief/brief.hpp"
#include "video/flow/desk.hpp"
#include "video/flow/row.hpp"
#include "video/frames/studio.hpp"

/// What may hold a take back before an agent stage, and what a new take may spend.
namespace reva::video::flow {

/// Why the next stage can't start now; `kind` is the stop kind the take pauses with.
struct Blocker {
  std::string kind;
  std::string detail;
};

/// What a take of the tier needs of this machine and doesn't find there, as the learner is told
/// it: a template take sketches and assembles its frames here, so it needs the video tools and
/// the kit before any pass that a tutor is paid for.
std::optional<std::string> studio_missing(const frames::Studio& studio, agents::VideoTier tier);

/// Throws with the text of a failed read; the caller must not hold the database.
std::optional<Blocker> stage_blocker(Desk& desk, const Row& row, bool overage_opt_in, Instant now);

struct Caps {
  std::optional<double> cap_usd;
  std::optional<std::int64_t> cap_tokens;
  std::optional<double> cap_percent;
  std::optional<double> estimate_usd;
};

/// The caps of a new take, over what the video's earlier takes spent. Throws `Refusal`.
Caps caps(const brief::Brief& brief, const brief::Confirmed& confirmed,
          const std::optional<Row>& earlier);

/// A finished stage ended on its cap, counted in dollars or not counted at all.
bool capped(const agents::job::StageRun& run);

}  // namespace reva::video::flow
