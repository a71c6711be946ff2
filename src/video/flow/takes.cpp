/*
 * Starts a video, replaces a take with a new one, resumes a take and discards a whole video.
 * `start` and `new_take` share one path: `brief_now` builds the brief or refuses, `caps` settles
 * the limits, and `create_take` gives the gate that hands the take on. `resume` claims an existing
 * row instead, with new caps from `model_caps` when an agent is next. The takes of one video share
 * its `video_id` and differ in `take_no`.
 */
#include "video/flow/takes.hpp"

#include <limits>

#include "base/crypto.hpp"
#include "base/text.hpp"
#include "base/time.hpp"
#include "video/brief/settings.hpp"
#include "video/flow/blockers.hpp"
#include "video/flow/gate.hpp"
#include "video/flow/loop.hpp"
#include "video/flow/stages.hpp"

namespace reva::video::flow {
namespace {

constexpr std::size_t longest_reason_chars = 1000;
/// The most that one video may be let spend.
constexpr double most_cap_usd = 10000;

// Fills in what first and later takes have in common; the callers add model, voice, extra-usage
// consent and any rejection. It copies from `fresh`, which the callers go on reading.
TakeSpec spec_of(const FreshBrief& fresh, std::string video_id, std::uint32_t take_no,
                 const Caps& caps) {
  return {.video_id = std::move(video_id),
          .take_no = take_no,
          .brief = fresh.brief,
          .gathered = fresh.gathered,
          .estimate_usd = caps.estimate_usd,
          .cap_usd = caps.cap_usd,
          .cap_tokens = caps.cap_tokens,
          .cap_used_percent = caps.cap_percent};
}

// An empty cap means the row keeps the one it has.
struct NewCaps {
  std::optional<double> usd;
  std::optional<std::int64_t> tokens;
  std::optional<double> percent;
  bool overage = false;
};

// The checks before a resumed take's next agent pass, and the caps it goes on with.
NewCaps model_caps(Ctx& ctx, const Row& row, const ResumeRequest& request) {
  NewCaps caps;
  if (row.runner == agents::RunnerId::CodexCli) {
    if (request.cap_tokens) {
      // The request is unsigned and the column signed, so larger values are clamped before the
      // cast; 2^63 becomes 2^63 - 1 instead of a negative number.
      const auto asked = static_cast<std::int64_t>(
          std::min<std::uint64_t>(*request.cap_tokens, std::numeric_limits<std::int64_t>::max()));
      // Missing or negative spending counts as zero, so a cap of 0 is refused even before anything
      // was used.
      if (asked <= std::max<std::int64_t>(row.video_spent_tokens.value_or(0), 0)) {
        throw Refusal("The new token cap must be above what the video has used.");
      }
      caps.tokens = asked;
    }
    if (request.cap_percent) {
      const auto current = row.cap_used_percent.value_or(0);
      // With a cap of 40 now, 40 is refused and 100 is accepted. A row without a cap counts as 0.
      if (*request.cap_percent > 100 || *request.cap_percent <= current) {
        throw Refusal("The new cap on your plan's limit must be above {}% and at most 100%.",
                      no_decimals(current));
      }
      caps.percent = request.cap_percent;
    }
  } else if (request.cap_usd) {
    const auto spent = row.video_spent_usd.value_or(0);
    const auto asked = *request.cap_usd;
    if (asked > most_cap_usd) throw Refusal("A video's cap is at most {}.", money(most_cap_usd));
    // At least a cent above the spending: after 2.50, a cap of 2.505 is refused. NaN gets past the
    // comparisons, so `isfinite` has to catch it.
    if (!std::isfinite(asked) || asked < spent + 0.01) {
      throw Refusal("The new cap must be above the {} this video has used.",
                    money(std::round(spent * 100) / 100));
    }
    caps.usd = cents_down(asked);
  }
  // A take stopped by its cap would stop again at once, so it needs a raise. For Codex either of
  // its two caps will do, since the row doesn't say here which one was reached.
  if (row.stop_kind == "cap") {
    const auto raised = row.runner == agents::RunnerId::CodexCli ? caps.tokens || caps.percent
                                                                 : caps.usd.has_value();
    if (!raised) {
      if (row.cap_usd) {
        throw Refusal("This video reached its {} cap. Raise the cap to go on.",
                      money(*row.cap_usd));
      }
      throw Refusal("This video reached its cap. Raise the cap to go on.");
    }
  }
  // Consent given earlier still counts; leaving it out of this request doesn't withdraw it.
  caps.overage = row.overage_opt_in || request.overage_opt_in;
  if (row.stop_kind == "overage" && !caps.overage) {
    throw Refusal(
        "This video paused before it would run on extra usage, which is billed past your plan. "
        "Allow extra usage for this video to go on, or wait for your plan's limit to reset.");
  }
  model_ready(ctx, row);
  // The blockers are judged on a copy with the new percentage, or the old cap would block the very
  // resume that raises it. The row itself changes only at the claim.
  auto as_run = row;
  if (caps.percent) as_run.cap_used_percent = caps.percent;
  if (auto blocker = stage_blocker(ctx.state, as_run, caps.overage, time::now())) {
    throw Refusal(blocker->detail);
  }
  return caps;
}

}  // namespace

// Runs after the successor was created. A take whose status isn't in the list is left as it is,
// and that isn't an error.
void turn_down(Ctx& ctx, const Row& row, std::string_view new_id, std::uint32_t take_no,
               std::string_view reason) {
  auto& desk = ctx.state;
  try {
    desk.db.lock()->run(
        "UPDATE lesson_video SET status='cancelled',stop_kind='learner',stop_detail=?2,"
        "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1 AND status IN "
        "('draft','awaiting','paused','interrupted','failed')",
        row.id, fmt::format("Turned down for take {}: {}", take_no, reason));
  } catch (const std::exception& error) {
    // The new take is running with no task to carry it: fail it, so that it can't hold the desk.
    const auto text = sql_error(error);
    try {
      settle(desk.db.lock(), new_id, Halt::Failure{text});
    } catch (const std::exception&) {
    }
    announce(ctx, new_id);
    throw Refusal(text);
  }
}

std::string new_video_id() {
  const auto bytes = crypto::random_bytes(8);
  std::string id = "video-";
  // The width of two keeps leading zeros, so byte 0x0a gives "0a" and the id has a fixed length.
  for (const auto byte : bytes) id += fmt::format("{:02x}", static_cast<unsigned char>(byte));
  return id;
}

// The database is locked only for single steps, not while the sources are gathered, which can take
// long and can be stopped.
FreshBrief brief_now(Ctx& ctx, std::string_view session_id, const brief::Choices& choices) {
  plain_id(session_id);
  auto& desk = ctx.state;
  if (auto refusal = settings::refusal(desk.db.lock())) throw Refusal(*refusal);
  auto audio = ctx.voice.status();
  auto gathered = brief::gather(desk.sources(ctx.studio), session_id, ctx.stop);
  // Must be set before `facts_of` reads `gathered`, or the brief would be built without the voice
  // status.
  gathered.audio = std::move(audio);
  auto built = brief::build(choices, brief::facts_of(gathered));
  // The blockers are shown together, so the learner can deal with them in one go.
  if (!built.blockers.empty()) throw Refusal(fmt::format("{}", fmt::join(built.blockers, " ")));
  {
    auto db = desk.db.lock();
    // Asked last, because another video may have started while the brief was being built.
    if (job_running(desk, db)) throw Refusal(std::string{another_running});
  }
  return {std::move(built), std::move(gathered)};
}

// The first take has no earlier row, hence the `nullopt` for the caps and the number 1.
VideoJob start(Ctx& ctx, const StartRequest& request) {
  const auto session = std::string{text::trim(request.session_id)};
  const auto fresh = brief_now(ctx, session, request.choices);
  const auto limits = caps(fresh.brief, request.confirmed, std::nullopt);
  auto spec = spec_of(fresh, new_video_id(), 1, limits);
  spec.model = fresh.gathered.settings.model;
  spec.voice = request.choices.voice;
  spec.overage_opt_in = request.overage_opt_in;
  return create_take(ctx, spec).hand_on();
}

// The old take is turned down only after the new one exists, so a refusal on the way leaves it as
// it was.
VideoJob new_take(Ctx& ctx, const TakeRequest& request) {
  auto& desk = ctx.state;
  const auto [row, files] = load(desk, request.id);
  if (row.status == "running") {
    throw Refusal("A stage of this take is running. Stop it before turning it down.");
  }
  const auto reason = tidy(request.reason);
  if (reason.empty()) {
    throw Refusal("Say why you're turning this take down; the next take's brief quotes it.");
  }
  if (text::char_count(reason) > longest_reason_chars) {
    throw Refusal("Keep the reason under {} characters.", longest_reason_chars);
  }
  const auto brief = files.brief();
  if (settings::read(desk.db.lock()).runner != row.runner) {
    throw Refusal(
        "This video is made with {}. Set the Video runner back to it for a new take, or start a "
        "new video.",
        agents::label(row.runner));
  }
  brief::Choices choices{.tier = row.tier,
                         .focus_section = brief.focus_section,
                         .voice = brief.voice,
                         .bans = brief.bans};
  // Only an opening the learner wrote is carried over; otherwise the new brief is built without a
  // chosen one.
  if (brief.opening.kind == lesson::OpeningKind::Learner) choices.opening = brief.opening.text;
  const auto fresh = brief_now(ctx, row.session_id, choices);
  const auto limits = caps(fresh.brief, request.confirmed, row);
  if (limits.cap_percent) {
    const auto used = video_plan_percent(desk.db.lock(), desk.data_dir, row.video_id);
    // The percentage counts the whole video, not one take: with a cap of 30, earlier takes that
    // used 30 together leave no room for another.
    if (used >= *limits.cap_percent) {
      throw Refusal(
          "This video has used {}% of your {} plan's limit over its takes, its cap of {}%, so a "
          "new take can't start.",
          no_decimals(used), agents::label(row.runner), no_decimals(*limits.cap_percent));
    }
  }
  // The highest number in the video, not this take's plus one: turning down take 1 when take 2
  // exists must give 3. MAX over no rows is NULL, hence the optional.
  const auto highest = desk.db.lock()->one<std::optional<std::int64_t>>(
      "SELECT MAX(take_no) FROM lesson_video WHERE video_id=?1", row.video_id);
  const auto take_no = static_cast<std::uint32_t>(highest.value_or(0) + 1);

  auto spec = spec_of(fresh, row.video_id, take_no, limits);
  spec.model = brief.model;
  spec.voice = brief.voice;
  spec.rejection = take::Rejection{.take_no = row.take_no, .stage = row.stage, .reason = reason};
  spec.overage_opt_in = request.overage_opt_in;
  auto gate = create_take(ctx, spec);
  turn_down(ctx, row, gate.row().id, take_no, reason);
  announce(ctx, row.id);
  return gate.hand_on();
}

// Refusals come from the most lasting to the most passing: an invalid take is refused whatever its
// status, a lasting failure only while the take is failed, and a locked desk only until the
// session ends.
VideoJob resume(Ctx& ctx, const ResumeRequest& request) {
  auto& desk = ctx.state;
  Gate gate{ctx, request.id};
  const auto& [row, files] = gate.take();
  const auto progress = files.progress();
  const auto plan = files.plan();
  const auto covers = voiced(files, plan);
  if (row.status == "running") throw Refusal("This video is being made now.");
  if (progress.invalid) {
    throw Refusal("This take failed Vellacord's check for good. Start a new take.");
  }
  if (row.status == "failed" && progress.lasting_failure) {
    throw Refusal("Running the stage again would fail the same way. Start a new take.");
  }
  if (!resumable(row, &files, covers)) throw Refusal("This take has nothing to resume.");
  if (desk.locked()) {
    throw Refusal(
        "The desk is locked for study, so the video paused before its next stage. Resume it "
        "once the session is over.");
  }
  // Stays empty when the next step isn't an agent pass; caps sent with the request are then
  // dropped and the row keeps its own.
  NewCaps limits;
  // Caps, consent and blockers matter only when the next step asks an agent.
  if (std::holds_alternative<Pass>(next_step(progress, row.tier, plan, covers).step)) {
    limits = model_caps(ctx, row, request);
  }
  // COALESCE keeps the old cap where the new one is NULL, and MAX keeps consent once given: 1 with
  // 0 stays 1. The values bound here begin at ?4, as the claim uses the earlier numbers itself.
  gate.claim(
      "UPDATE lesson_video SET status='running',stop_kind=NULL,stop_detail=NULL,"
      "cap_usd=COALESCE(?4,cap_usd),cap_tokens=COALESCE(?5,cap_tokens),"
      "cap_used_percent=COALESCE(?6,cap_used_percent),overage_opt_in=MAX(overage_opt_in,?7)",
      limits.usd, limits.tokens, limits.percent, std::int64_t{limits.overage});
  return gate.hand_on();
}

// Settles the rows first, under one lock, and deletes folders afterwards without it, so slow file
// work doesn't hold up the database.
void discard(Ctx& ctx, std::string_view id) {
  auto& desk = ctx.state;
  using Take = std::tuple<std::string, std::string, std::optional<std::string>>;
  std::vector<Take> takes;
  Row row;
  {
    auto db = desk.db.lock();
    row = read_row(db, id);
    takes = db->all<Take>("SELECT id,status,project_dir FROM lesson_video WHERE video_id=?1",
                          row.video_id);
    const auto advancing = desk.jobs.advancing();
    for (const auto& [take, status, dir] : takes) {
      // One busy take refuses the whole discard. The registry is asked too, since a flow may still
      // be carrying a take whose row no longer says running.
      if (status == "running" || advancing == take) {
        throw Refusal("A stage of this video is running. Stop it, then discard the video.");
      }
    }
    // A failed take keeps its status and only loses its folder in the next update.
    db->run(
        "UPDATE lesson_video SET status='cancelled',stop_kind='learner',stop_detail='Discarded.',"
        "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE video_id=?1 AND status IN "
        "('draft','awaiting','paused','interrupted')",
        row.video_id);
    // The folders to delete were already read into `takes`, so clearing the column here doesn't
    // lose them.
    db->run(
        "UPDATE lesson_video SET project_dir=NULL,updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') "
        "WHERE video_id=?1",
        row.video_id);
  }
  // Both paths are resolved the same way, so links and ".." can't make the comparison below
  // misleading.
  const auto videos = fs::weakly_canonical(desk.data_dir / "video");
  for (const auto& [take, status, dir] : takes) {
    if (!dir) continue;
    const auto folder = fs::weakly_canonical(desk.data_dir / *dir);
    const auto inside = folder.lexically_relative(videos);
    // Only folders strictly below `video` are deleted: "s1/t1" is, while "." (the video folder
    // itself) and "../notes" are skipped.
    if (inside.empty() || inside == "." || *inside.begin() == "..") continue;
    std::error_code ignored;
    // The rows no longer point at the folder, so a failed deletion is ignored and the other
    // folders still get their turn.
    fs::remove_all(folder, ignored);
  }
  std::error_code ignored;
  // `fs::remove` doesn't delete a directory with contents, so the session's folder goes only when
  // no other video has files in it.
  fs::remove(desk.data_dir / "video" / row.session_id, ignored);
  for (const auto& [take, status, dir] : takes) announce(ctx, take);
}

}  // namespace reva::video::flow
