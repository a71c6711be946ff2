#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "video/flow/ctx.hpp"
#include "video/flow/gate.hpp"
#include "video/flow/row.hpp"
#include "video/flow/view.hpp"
#include "video/take/records.hpp"

/// The script gate: the learner marks lines for a revision, edits a line, cuts lines along one of
/// the plan's ranked cuts, asks for the revision, or approves the words. Each operation checks
/// everything before it writes and throws `Refusal` with the sentence for the learner.
namespace reva::video::flow {

/// A learner's change of one line's words; absent words stay as they are.
struct LineEdit {
  std::string id;
  std::string line_id;
  std::optional<std::string> spoken;
  std::optional<std::string> on_screen;
};
BOOST_DESCRIBE_STRUCT(LineEdit, (), (id, line_id, spoken, on_screen))

/// Replaces the take's marks with these; an empty list clears them.
VideoJob mark_script_lines(Ctx& ctx, std::string_view id, const std::vector<take::Mark>& marks);
/// Changes one line, checks the plan again and voices the line anew.
VideoJob edit_script_line(Ctx& ctx, const LineEdit& edit);
/// Approves the words; a template take is then claimed to sketch its frames.
VideoJob approve_script(Ctx& ctx, std::string_view id, bool opening_confirmed);
/// Removes the lines of one ranked cut, voices the shorter plan and keeps the other marks.
VideoJob apply_script_cut(Ctx& ctx, std::string_view id, const std::vector<std::string>& line_ids);
/// Claims the take for an agent pass that revises the marked lines.
VideoJob revise_script(Ctx& ctx, std::string_view id);

/// Claims the take, voices the learner's changed plan and stores it once every line is voiced,
/// then returns the take to its gate whatever happened. Gives the failure's text, if any.
std::optional<std::string> keep_learner_plan(Ctx& ctx, Gate& gate, const take::TakeBrief& brief,
                                             const lesson::CheckText& check,
                                             const script::Plan& plan);

/// Refuses a take that isn't waiting at its script.
void require_script_gate(const Row& row);
/// The take's plan; throws `Refusal` when its folder lost it.
script::Plan plan_in(const take::Files& files);
/// The approval of the take's words; throws `Refusal` when its folder lost it.
take::Approval approval_in(const take::Files& files);

}  // namespace reva::video::flow
