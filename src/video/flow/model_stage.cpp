/*
 * Runs one model pass of a take from start to finish: it builds the prompt from the take's folder,
 * prepares the work folder, runs the agent job, books what it used and hands the answer to
 * `take_answer`. While the job runs, `Relay` turns its events into progress lines and keeps the
 * plan-limit readings that `book` needs afterwards. State between passes lives in the folder's
 * progress record and the take's row, so both are read again here. The order matters: starting
 * figures are taken before the job, and use is booked before the outcome is looked at.
 */
#include <chrono>
#include <cmath>
#include <mutex>

#include "base/error.hpp"
#include "base/log.hpp"
#include "video/brief/facts.hpp"
#include "video/brief/settings.hpp"
#include "video/flow/answer.hpp"
#include "video/flow/blockers.hpp"
#include "video/flow/plan_check.hpp"
#include "video/flow/stages.hpp"
#include "video/jobs/stage.hpp"
#include "video/prompt.hpp"
#include "video/script/schema.hpp"
#include "video/skill.hpp"

namespace reva::video::flow {

namespace {

using Kind = Pass::Kind;
using agents::store::RateLimitSummary;

constexpr std::string_view plan_missing =
    "This take's plan is missing from its folder. Start a new take.";

// Throws `Refusal` when the folder lacks what the pass works from: the kept answer for a repair,
// the plan for the passes after it.
std::string prompt_for(const take::Files& files, const take::TakeBrief& brief,
                       const lesson::LessonSource& lesson, const take::Progress& progress,
                       const std::optional<script::Plan>& plan, const Pass& pass) {
  const prompt::Material material{brief, lesson};
  if (pass.kind == Kind::Plan) return material.compose("", prompt::plan_task);
  // Repair is handled before the plan is required, because it works from the kept answer and its
  // problems and can run when no plan exists.
  if (pass.kind == Kind::Repair) {
    // An unset `repair_of` and an unreadable answer file end the same way, in the refusal below.
    const auto answer = progress.repair_of
                            ? files.read<take::Answer>("stages/" + *progress.repair_of + ".json")
                            : std::nullopt;
    if (!answer) {
      throw Refusal("The answer to repair is missing from this take's folder. Start a new take.");
    }
    return prompt::repair(material, answer->json, answer->text, answer->problems);
  }
  if (!plan) throw Refusal(std::string(plan_missing));
  switch (pass.kind) {
    case Kind::Review: return prompt::review(material, *plan);
    case Kind::Lens: return prompt::lens(material, *plan, pass.lens);
    case Kind::Trim:
      return prompt::trim(material, *plan, script::length(plan->script, brief.tier, nullptr));
    case Kind::Revise: return prompt::revise(material, *plan, files.marks());
    // Plan and Repair have already returned above, so no pass kind reaches this.
    default: return {};
  }
}

// The last reading stored for the runner, whichever job left it; empty when there is none. The
// database lock lasts only for the lookup statement.
std::optional<RateLimitSummary> latest_reading(Desk& desk, agents::RunnerId runner) {
  const auto use = brief::last_plan_use(*desk.db.lock(), runner);
  if (!use) return std::nullopt;
  return use->summary;
}

/// Percent to one decimal, halves away from zero.
double tenths(double percent) { return std::round(percent * 10) / 10; }

/// What the running job reported, shared with its event handler, which relays each event as a
/// progress line of the pass.
class Relay {
 public:
  Relay(Ctx& ctx, const Row& row, std::string stage, std::uint64_t agent_ms)
      : ctx_(ctx), row_(row), stage_(std::move(stage)), agent_ms_(agent_ms) {}

  // Sent before the job starts, so it uses an empty `Live`: the meter shows the agent time of
  // earlier passes and nothing of this one.
  void opening(const Pass& pass) {
    ctx_.emit(progress_event(row_, stage_, Live{}.meter(row_, agent_ms_), pass.says()));
  }

  // An event of a kind not handled here still sends a progress line, with the current meter and no
  // message.
  void operator()(const agents::job::JobEvent& event) {
    std::optional<std::string> message;
    Meter meter;
    {
      // The lock covers `live_` only and is released before `emit`, so a slow event sink doesn't
      // hold up `readings`.
      const std::scoped_lock held(mutex_);
      if (std::holds_alternative<agents::job::Started>(event)) {
        message = agents::label(row_.runner) + " started.";
      } else if (const auto* note = std::get_if<agents::job::Note>(&event)) {
        message = note->text;
      } else if (const auto* spend = std::get_if<agents::job::Spend>(&event)) {
        live_.usd = spend->cost_usd;
        live_.tokens = spend->tokens;
      } else if (const auto* limits = std::get_if<agents::job::Limits>(&event)) {
        read(limits->summary);
      }
      // Time runs on across passes: with 60000 ms booked earlier and 5000 ms since this relay was
      // built, the meter gets 65000.
      meter = live_.meter(row_, agent_ms_ + since_start());
    }
    ctx_.emit(progress_event(row_, stage_, std::move(meter), std::move(message)));
  }

  /// The first and the latest plan-limit readings the job reported.
  std::pair<std::optional<RateLimitSummary>, std::optional<RateLimitSummary>> readings() {
    const std::scoped_lock held(mutex_);
    return {live_.first_limits, live_.last_limits};
  }

 private:
  void read(const RateLimitSummary& reading) {
    if (reading.utilization) {
      live_.plan_percent = tenths(*reading.utilization * 100);
      live_.plan_window = reading.window;
    } else {
      // A reading without a utilization clears the shown percent, so the learner doesn't see an
      // outdated figure. It still counts as the first or last reading below.
      live_.plan_percent.reset();
      live_.plan_window.reset();
    }
    // Set once and then kept, while `last_limits` follows each reading; after a single reading
    // both are the same.
    if (!live_.first_limits) live_.first_limits = reading;
    live_.last_limits = reading;
  }
  std::uint64_t since_start() const {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - began_)
                                          .count());
  }

  Ctx& ctx_;
  // Held by reference, so the row must outlive the relay.
  const Row& row_;
  const std::string stage_;
  const std::uint64_t agent_ms_;
  // The clock starts at construction, so the relay should be built just before the job runs.
  const std::chrono::steady_clock::time_point began_ = std::chrono::steady_clock::now();
  std::mutex mutex_;
  Live live_;
};

/// The pass's sandbox: its instructions and the plan's schema in `work/.vellacord`.
fs::path sandbox(const take::Files& files, const Row& row, const Pass& pass) {
  const auto work = files.folder() / "work";
  std::error_code error;
  fs::create_directories(work, error);
  if (error) throw Refusal(std::string(OsError(error).what()));
  files.write_bytes("work/.vellacord/stage.md", skill::stage_file(pass, row.tier));
  files.write_bytes("work/.vellacord/plan.schema.json", script::plan_schema().dump(2));
  return work;
}

/// Books the pass's agent time and Codex plan use on the take's progress record.
void book(Desk& desk, const take::Files& files, const Row& row, const agents::job::StageRun& ran,
          Relay& relay, const std::optional<RateLimitSummary>& start, std::int64_t started_at) {
  // The record is read afresh and only added to, so the totals of earlier passes stay.
  auto progress = files.progress();
  progress.agent_ms += ran.elapsed_ms;
  if (row.runner == agents::RunnerId::CodexCli) {
    auto [first, end] = relay.readings();
    // A job that reported no limits falls back to the last stored reading. One that did report
    // keeps its own, even if that has no utilization, and then adds no plan use.
    if (!end) end = latest_reading(desk, row.runner);
    progress.plan_percent += stage_plan_use(start, first, end, started_at);
  }
  files.write(".vellacord/progress.json", progress);
}

/// A cap stop of a job whose dollar limit was the month's budget, not the take's cap.
void name_the_budget(Desk& desk, const Row& row) {
  auto db = desk.db.lock();
  const auto settings = settings::read(*db);
  db->run(
      "UPDATE lesson_video SET stop_kind='budget',stop_detail=?2,updated_at="
      "strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=?1 AND stop_kind='cap'",
      row.id, budget_spent(settings.monthly_budget_usd));
}

}  // namespace

// An empty result comes only from `take_answer`; the other ways out return a `Halt` or throw.
std::optional<Halt> model_stage(Ctx& ctx, jobs::FlowHold& hold, const Row& row,
                                const take::Files& files, const take::TakeBrief& brief,
                                const Pass& pass) {
  auto& desk = ctx.state;
  // Under way before the lesson is read, so that a restore finds it; none begins during one. Its
  // stop is the video stage's own, which a quit sets through the stages' registry.
  std::optional<WorkUnderWay::Held> writing;
  try {
    writing.emplace(desk.tutor_work.begin(
        {.what = "The tutor is writing a video's script", .way_out = "stop it"}));
  } catch (const Refusal& refused) {
    return Halt::Failure{refused.what()};
  }
  const auto lesson = files.lesson(brief);
  const auto progress = files.progress();
  const auto prompt = prompt_for(files, brief, lesson, progress, files.plan(), pass);
  const auto work = sandbox(files, row, pass);

  const std::string stage = pass.kind == Kind::Revise ? "script" : "plan";
  set_stage(ctx, row.id, stage);
  // Only the first pass that finds a reading fills this in, so it stays the take's starting point.
  // If no call has a reading yet, the column stays null and a later pass tries again.
  desk.db.lock()->run(
      "UPDATE lesson_video SET plan_use_start_json=(SELECT rate_limit_json FROM agent_calls WHERE "
      "runner=?2 AND rate_limit_json IS NOT NULL ORDER BY started_at DESC,rowid DESC LIMIT 1) "
      "WHERE id=?1 AND plan_use_start_json IS NULL",
      row.id, agents::id(row.runner));

  auto spec = agents::job::JobSpec::make(
      row.runner, "video." + pass.name(), "session:" + row.session_id, work, brief.model,
      agents::job::JsonStage{work / ".vellacord/plan.schema.json", work / ".vellacord/stage.md"},
      prompt);
  const auto month = month_left(desk, row.runner);
  spec.usd_cap = month;
  // The month's budget, not the take's cap, is the tighter limit of this pass.
  const bool budget_first = month && row.cap_usd &&
                            *month < std::max(0.0, *row.cap_usd - row.video_spent_usd.value_or(0));
  // Read before the job, because afterwards the latest reading may be the job's own.
  const auto start =
      row.runner == agents::RunnerId::CodexCli ? latest_reading(desk, row.runner) : std::nullopt;
  // In whole seconds since the epoch, to be compared with a window's `resets_at`.
  const auto started_at = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();

  Relay relay(ctx, row, stage, progress.agent_ms);
  relay.opening(pass);
  std::optional<agents::job::StageRun> ran;
  try {
    auto stage_desk = desk.stage_desk();
    // Passed by reference because the relay holds a mutex and can't be copied, and because `book`
    // asks this same object for its readings.
    ran = jobs::run_stage(stage_desk, row.id, spec, std::ref(relay));
  } catch (const GenError& failure) {
    // The stop is checked first, so a job that broke off because it was stopped isn't reported as
    // a failure.
    if (const auto kind = hold.stopped()) return Halt::Stopped{*kind};
    return Halt::Failure{failure.what()};
  }
  // The answer is still used; only the record of the call is incomplete.
  if (ran->record_error) {
    log::warn("video stage of {} ran but its call row was not finished: {}", row.id,
              *ran->record_error);
  }
  // A run that ended without an answer has used time and plan too, so it is booked before the
  // outcome is checked.
  book(desk, files, row, *ran, relay, start, started_at);
  if (budget_first && capped(*ran)) name_the_budget(desk, row);

  const auto* done = std::get_if<agents::job::Done>(&ran->outcome);
  if (!done) return Halt::NoReason{};
  auto answered = take_answer(desk, row, files, brief, pass, done->value, done->text);
  if (const auto* failure = answered ? answered->as<Halt::Failure>() : nullptr) {
    fail_for_good(desk, row.id, failure->message);
  }
  if (pass.kind != Kind::Revise) return answered;

  // A revision whose take was stopped while the agent answered goes back to the script gate.
  if (read_row(*desk.db.lock(), row.id).status == "running") return answered;
  const auto* gate = answered ? answered->as<Halt::AtGate>() : nullptr;
  back_to_script(desk, files, row.id,
                 gate && gate->detail ? *gate->detail
                                      : std::string("The revision was kept, but the video stopped "
                                                    "before the lines it changed were voiced. "
                                                    "Resume to voice them."));
  return Halt::NoReason{};
}

}  // namespace reva::video::flow
