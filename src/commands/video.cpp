// The video studio: a take from its brief through its script, board and preview to the final
// video, and the video settings.

#include <cmath>

#include "base/error.hpp"
#include "base/text.hpp"
#include "commands/areas.hpp"
#include "commands/video_flow.hpp"
#include "shell/state.hpp"
#include "storage/setup.hpp"
#include "video/brief/brief.hpp"
#include "video/brief/settings.hpp"
#include "video/flow/final.hpp"
#include "video/flow/script_gate.hpp"
#include "video/flow/sketch_gate.hpp"
#include "video/flow/stages.hpp"
#include "video/flow/takes.hpp"
#include "video/flow/view.hpp"
#include "video/script/length.hpp"

namespace reva::commands {
namespace {

using agents::eligibility::VideoEligibility;
using video::flow::Ctx;
using video::flow::VideoJob;
namespace flow = video::flow;

// Names the learner as the one who stops the work. The result is passed on as the reply.
bool stop_video_stage(AppState& state) { return state.jobs.stop(agents::StopKind::Learner); }

/// The runners whose sign-in the desk may check unasked: the desk's tutor and the one saved for
/// videos. The video runner that the desk only defaults to is nobody's choice.
agents::eligibility::Runners chosen_runners(AppState& state) {
  // Held to the end of the function, so both choices are read under one lock, which is released
  // before the caller goes on to the check.
  auto db = state.db.lock();
  agents::eligibility::Runners chosen;
  if (const auto tutor = state.selection.of_desk(db)) {
    // An agent name that parse_runner does not know adds nothing to the list.
    if (const auto runner = agents::parse_runner(tutor->agent)) chosen.push_back(*runner);
  }
  // Nothing here removes repeats: if the tutor and the saved video runner are the same, it is
  // listed twice.
  if (const auto runner = video::settings::chosen_runner(db)) chosen.push_back(*runner);
  return chosen;
}

std::vector<VideoEligibility> get_video_eligibility(AppState& state, std::stop_token, bool force) {
  // A forced check passes an empty list and skips chosen_runners, so it does not take the database
  // lock for it. Otherwise the list limits which sign-ins may be checked unasked.
  return state.eligibility.get(state.runner, force,
                               force ? agents::eligibility::Runners{} : chosen_runners(state));
}

video::brief::Brief get_video_brief(AppState& state, std::stop_token stop,
                                    const std::string& session_id,
                                    const video::brief::Choices& choices) {
  // The lambda captures by reference, which holds because with_ctx hands back the brief before
  // this function returns.
  return with_ctx(state, std::move(stop), [&](Ctx& ctx) {
    return video::brief::for_session(ctx.state.sources(ctx.studio), session_id, choices, ctx.stop);
  });
}

VideoJob get_video_job(AppState& state, const std::string& id) {
  // Needs neither a stop token nor the set-up check: looking up a take does not let it run on, so
  // it can answer on the window thread.
  auto desk = flow_desk(state);
  return flow::job(desk, id);
}

std::vector<flow::VideoSummary> list_lesson_videos(AppState& state, const std::string& session_id) {
  auto desk = flow_desk(state);
  return flow::list(desk, session_id);
}

/// What lets a take run on reaches its stages, which ask the tutor: a desk not yet set up has none.
template <class Operation>
decltype(auto) with_stages(AppState& state, std::stop_token stop, Operation&& operation) {
  // Throws before the operation is called, so a desk that is not set up starts nothing. The lock
  // is a temporary that ends with this line, leaving the database free for with_ctx.
  db::require_set_up(state.db.lock());
  return with_ctx(state, std::move(stop), std::forward<Operation>(operation));
}

// The operations that start a take or bring it back always let it run on.

VideoJob start_video(AppState& state, std::stop_token stop, const flow::StartRequest& request) {
  // The stop token is copied into the call. If the start throws, the line below is not reached and
  // no stage is spawned.
  auto job = with_stages(state, stop, [&](Ctx& ctx) { return flow::start(ctx, request); });
  // The stages go on from the id alone. The reply is the job as flow::start returned it, so it
  // does not show what they do later.
  spawn_advance(state, job.id);
  return job;
}

VideoJob resume_video(AppState& state, std::stop_token stop, const flow::ResumeRequest& request) {
  // Follows the same path as start_video: the operation first, then the advance, so a resume that
  // throws spawns nothing.
  auto job = with_stages(state, stop, [&](Ctx& ctx) { return flow::resume(ctx, request); });
  spawn_advance(state, job.id);
  return job;
}

VideoJob new_video_take(AppState& state, std::stop_token stop, const flow::TakeRequest& request) {
  // The job that comes back is the new take's, and its id, not one from the request, is what the
  // advance follows.
  auto job = with_stages(state, stop, [&](Ctx& ctx) { return flow::new_take(ctx, request); });
  spawn_advance(state, job.id);
  return job;
}

VideoJob revise_script(AppState& state, std::stop_token stop, const std::string& id) {
  // Goes through with_stages although it only names a take, because the advance that follows needs
  // a desk that is set up.
  auto job = with_stages(state, stop, [&](Ctx& ctx) { return flow::revise_script(ctx, id); });
  spawn_advance(state, job.id);
  return job;
}

// A gate lets the take run on only when it claimed it for the next stage.

VideoJob approve_script(AppState& state, std::stop_token stop, const std::string& id,
                        bool opening_confirmed) {
  // The gate's result goes to go_on instead of straight to spawn_advance, since approval alone
  // does not mean that the take moves. opening_confirmed is passed on unjudged, so the rule for it
  // stays with flow::approve_script.
  return go_on(state, with_stages(state, stop, [&](Ctx& ctx) {
                 return flow::approve_script(ctx, id, opening_confirmed);
               }));
}

VideoJob approve_sketch(AppState& state, std::stop_token stop, const std::string& id) {
  return go_on(state,
               with_stages(state, stop, [&](Ctx& ctx) { return flow::approve_sketch(ctx, id); }));
}

VideoJob set_frame_template(AppState& state, std::stop_token stop,
                            const flow::TemplateChange& request) {
  // Treated as a gate like the approvals, so a change of template can also set the take running,
  // and it needs a desk that is set up.
  return go_on(state, with_stages(state, stop, [&](Ctx& ctx) {
                 return flow::set_frame_template(ctx, request);
               }));
}

VideoJob set_frame_words(AppState& state, std::stop_token stop, const flow::WordsChange& request) {
  // Unlike the edits of script lines further down, a change of a frame's words goes through go_on.
  return go_on(state, with_stages(state, stop,
                                  [&](Ctx& ctx) { return flow::set_frame_words(ctx, request); }));
}

VideoJob render_final_video(AppState& state, std::stop_token stop, const std::string& id) {
  // Uses the same gate path for the last stage, so a render that was not claimed spawns no work.
  return go_on(state,
               with_stages(state, stop, [&](Ctx& ctx) { return flow::render_final(ctx, id); }));
}

// Changes of the words that leave the take at its script.

VideoJob mark_script_lines(AppState& state, std::stop_token stop, const std::string& id,
                           const std::vector<video::take::Mark>& marks) {
  // Uses with_ctx, not with_stages, and spawns no advance: marking lines works before setup is
  // done and does not move the take.
  return with_ctx(state, stop, [&](Ctx& ctx) { return flow::mark_script_lines(ctx, id, marks); });
}

VideoJob edit_script_line(AppState& state, std::stop_token stop, const flow::LineEdit& edit) {
  return with_ctx(state, stop, [&](Ctx& ctx) { return flow::edit_script_line(ctx, edit); });
}

VideoJob apply_script_cut(AppState& state, std::stop_token stop, const std::string& id,
                          const std::vector<std::string>& line_ids) {
  // The lines to cut are named by id, and the job after the cut is the reply. Nothing runs on from
  // here.
  return with_ctx(state, stop, [&](Ctx& ctx) { return flow::apply_script_cut(ctx, id, line_ids); });
}

void discard_video(AppState& state, std::stop_token stop, const std::string& id) {
  // The operation returns nothing, so a failure reaches the learner only as an exception, which
  // the command table turns into an error answer.
  with_ctx(state, stop, [&](Ctx& ctx) { flow::discard(ctx, id); });
}

video::settings::SettingsView get_video_settings(AppState& state) {
  return video::settings::view(state.db.lock());
}

video::settings::VideoSettings set_video_settings(AppState& state, const std::string& runner,
                                                  const std::string& model,
                                                  double monthly_budget_usd) {
  // Trimmed before parsing, so spaces around the name do not matter. Only the parsed id is used
  // from here on.
  const auto id = agents::parse_runner(text::trim(runner));
  if (!id) throw Refusal("Videos are made through Claude Code or Codex only.");
  // Model and budget are not checked here. save answers with either the stored settings or the
  // text of a refusal, and that text becomes the exception thrown below.
  auto saved = video::settings::save(state.db.lock(), *id, model, monthly_budget_usd);
  if (auto* refusal = std::get_if<std::string>(&saved)) throw Refusal(*refusal);
  // The refusal has been thrown by now, so the variant holds the settings, and they can be moved
  // out.
  return std::get<video::settings::VideoSettings>(std::move(saved));
}

void acknowledge_video_consent(AppState& state, std::uint32_t version) {
  // An empty result means that the version was accepted; otherwise it holds the refusal's words.
  if (auto refusal = video::settings::acknowledge(state.db.lock(), version))
    throw Refusal(*refusal);
}

}  // namespace

void add_video(Table& table) {
  // The factor becomes a whole percentage: 1.15, say, gives 0.15 and then 15. Without rounding,
  // floating-point error could put a long fraction such as 14.99999999999999 into the interface's
  // constant.
  table.constant("SCRIPT_SLACK_PERCENT", std::round((video::script::trim_factor - 1) * 100));
  // Synchronous, so a stop is handled at once on the window thread and does not itself become a
  // background task.
  table.sync("stop_video_stage", stop_video_stage);
  table.async("get_video_eligibility", get_video_eligibility, {"force"});
  table.async("get_video_brief", get_video_brief, {"sessionId", "choices"});
  table.sync("get_video_job", get_video_job, {"id"});
  table.sync("list_lesson_videos", list_lesson_videos, {"sessionId"});

  // The commands that work on a take through a context are asynchronous, and the token handed to
  // each handler lets its task be stopped.
  table.async("start_video", start_video, {"request"});
  table.async("resume_video", resume_video, {"request"});
  table.async("new_video_take", new_video_take, {"request"});
  table.async("revise_script", revise_script, {"id"});
  table.async("approve_script", approve_script, {"id", "openingConfirmed"});
  table.async("approve_sketch", approve_sketch, {"id"});
  table.async("set_frame_template", set_frame_template, {"request"});
  table.async("set_frame_words", set_frame_words, {"request"});
  table.async("render_final_video", render_final_video, {"id"});
  table.async("mark_script_lines", mark_script_lines, {"id", "marks"});
  table.async("edit_script_line", edit_script_line, {"edit"});
  table.async("apply_script_cut", apply_script_cut, {"id", "lineIds"});
  table.async("discard_video", discard_video, {"id"});

  // The settings commands only read or write stored values under the database lock, so they are
  // answered on the window thread.
  table.sync("get_video_settings", get_video_settings);
  table.sync("set_video_settings", set_video_settings, {"runner", "model", "monthlyBudgetUsd"});
  table.sync("acknowledge_video_consent", acknowledge_video_consent, {"version"});
}

}  // namespace reva::commands
