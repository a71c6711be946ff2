#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "video/flow/ctx.hpp"
#include "video/flow/making.hpp"
#include "video/flow/pass.hpp"
#include "video/flow/row.hpp"
#include "video/frames/board.hpp"
#include "video/jobs/registry.hpp"
#include "video/take/files.hpp"

/// The stages the stage loop runs, and the few rules of the gates it asks. Each throws `Refusal`
/// (or any error) with the text that fails the take; nothing means the loop goes on.
namespace reva::video::flow {

/// One agent pass of the plan.
std::optional<Halt> model_stage(Ctx& ctx, jobs::FlowHold& hold, const Row& row,
                                const take::Files& files, const take::TakeBrief& brief,
                                const Pass& pass);
/// Voices every line of the plan that isn't voiced yet.
std::optional<Halt> voice_stage(Ctx& ctx, const Row& row, const take::Files& files,
                                const take::TakeBrief& brief, const script::Plan& plan);
Halt sketch_stage(Ctx& ctx, jobs::FlowHold& hold, const Row& row, const take::Files& files,
                  const script::Plan& plan, const take::Approval& approval);
Halt assemble_stage(Ctx& ctx, jobs::FlowHold& hold, const Row& row, const take::Files& files,
                    const script::Plan& plan, const take::Approval& approval,
                    const frames::Changes& changes);
Halt final_stage(Ctx& ctx, jobs::FlowHold& hold, const Row& row, const take::Files& files,
                 const script::Plan& plan, const take::Approval& approval,
                 const frames::Changes& changes);

Making making(Ctx& ctx, const Row& row, const take::Files& files, const script::Plan& plan);
/// The knowledge check of the take's lesson, which a video must not repeat.
lesson::CheckText knowledge_check(Desk& desk, const Row& row);
/// Refuses an agent pass the learner hasn't agreed to pay for, a runner that can't make videos any
/// more, or a take whose tools or kit this machine lacks.
void model_ready(Ctx& ctx, const Row& row);

/// What a revision shows when its pass ended with `halt`.
std::string revision_words(const Row& row, const Halt& halt);
/// Returns a take to its script gate with `detail`.
void back_to_script(Desk& desk, const take::Files& files, std::string_view id,
                    const std::string& detail);
/// The voice manifest covers the plan. Defined with the take views, as is `sketch_approved`.
bool voiced(const take::Files& files, const std::optional<script::Plan>& plan);
/// `sketch/approval.json` reads.
bool sketch_approved(const take::Files& files);
/// Where a stop leaves a take whose sketch was approved.
Halt stopped_after_sketch(const Row& row, const take::Files& files);

}  // namespace reva::video::flow
