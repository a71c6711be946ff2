/*
 * Builds the entries of the sketch board, judges whether a stored board still fits a plan and its
 * changes, and writes a single frame's page again. For each frame, board_frames lets allowed try
 * the templates, then adds the times, the still's path and the changed mark. Both current and
 * rebuild_frame work from the plan with the changes laid over it, and current matches stored
 * frames to that plan by position, so their order counts.
 */
#include "video/frames/board_frames.hpp"

#include <algorithm>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/log.hpp"
#include "video/failed.hpp"
#include "video/frames/sketch_check.hpp"
#include "video/take/files.hpp"

namespace reva::video::frames {

namespace {

constexpr std::array all_templates{script::Template::Title, script::Template::Chapter,
                                   script::Template::Card,  script::Template::Quote,
                                   script::Template::List,  script::Template::Diagram,
                                   script::Template::Code};

}  // namespace

Changes changes(const fs::path& take) {
  return take::Files(take).read<Changes>("sketch/changes.json").value_or(Changes{});
}

std::optional<Board> board(const fs::path& take) {
  try {
    return take::Files(take).read<Board>("sketch/board.json");
  } catch (const std::exception&) {
    // A board that can't be read is treated like an absent one, so current answers false instead
    // of throwing.
    return std::nullopt;
  }
}

// Each template is tried on a trial plan built for this one frame. It is kept only if
// template_refuses lets it pass and script::check answers with a Length. The frame's present
// template gets the same trial, so it can be absent from the result.
std::vector<script::Template> allowed(const script::Plan& plan, const Changes& changes,
                                      std::size_t index, const script::CheckContext& check) {
  std::vector<script::Template> out;
  for (const auto which : all_templates) {
    const auto trial = with_template(plan, changes, index, which);
    if (template_refuses(trial, index, which)) continue;
    if (std::holds_alternative<script::Length>(script::check(trial, check, false)))
      out.push_back(which);
  }
  return out;
}

std::vector<BoardFrame> board_frames(const SketchInputs& inputs, const script::Plan& effective_plan,
                                     const std::vector<FrameTime>& times,
                                     const std::map<std::string, std::string>& snapshots,
                                     const script::CheckContext& check) {
  std::vector<BoardFrame> out;
  // Frames and times are paired by position, so the shorter list sets the end: 5 frames with 4
  // times give 4 entries.
  const auto count = std::min(effective_plan.storyboard.frames.size(), times.size());
  for (std::size_t k = 0; k < count; ++k) {
    const auto& frame = effective_plan.storyboard.frames[k];
    BoardFrame entry{.id = frame.id,
                     .template_ = frame.template_,
                     .allowed = allowed(inputs.plan, inputs.changes, k, check),
                     .line_ids = frame.line_ids,
                     .start = times[k].start,
                     .duration = times[k].duration,
                     .at = settled(times[k])};
    const auto snapshot = snapshots.find(frame.id);
    // A frame with no entry in snapshots gets the usual path of its still: id f2 gives
    // sketch/f2.png.
    entry.snapshot = snapshot != snapshots.end() ? snapshot->second : "sketch/" + frame.id + ".png";
    // New words on even one of the frame's lines mark the whole frame as changed.
    entry.changed =
        inputs.changes.templates.contains(frame.id) ||
        std::any_of(frame.line_ids.begin(), frame.line_ids.end(),
                    [&](const std::string& id) { return inputs.changes.words.contains(id); });
    if (frame.template_ == script::Template::Diagram) {
      // The note depends on whether there is another template to switch to, so the frame's own one
      // doesn't count.
      const bool other =
          std::any_of(entry.allowed.begin(), entry.allowed.end(),
                      [&](script::Template which) { return which != frame.template_; });
      entry.note =
          plate_note(inputs.take / "project", frame.id, shows_words(effective_plan, frame), other);
    }
    out.push_back(std::move(entry));
  }
  return out;
}

void rebuild_frame(const SketchInputs& inputs, const std::string& frame_id) {
  const auto plan = effective(inputs.plan, inputs.changes);
  const auto times = timing(plan, inputs.manifest);
  const auto& frames = plan.storyboard.frames;
  const auto found = std::find_if(frames.begin(), frames.end(),
                                  [&](const script::Frame& frame) { return frame.id == frame_id; });
  // An unknown id leaves the folder untouched and raises nothing.
  if (found == frames.end()) return;
  const auto templates = Templates::load(inputs.kit.dir);
  const auto project = inputs.take / "project";
  try {
    write_frame(project, templates, {plan, inputs.lesson, times},
                static_cast<std::size_t>(found - frames.begin()), plates(project));
  } catch (const Failed& failed) {
    // The message is kept and only the type changes; exceptions other than Failed pass through as
    // they are.
    throw Refusal(std::string(failed.what()));
  }
}

// Compares the words and changes first, then each frame's id and template, and looks for the still
// on disk last. The pages' content takes no part.
bool current(const fs::path& take, const script::Plan& plan, const Changes& changes,
             const std::string& words) {
  const auto stored = board(take);
  if (!stored || stored->words != words || stored->changes != changes) return false;
  const auto laid = effective(plan, changes);
  if (stored->frames.size() != laid.storyboard.frames.size()) return false;
  for (std::size_t i = 0; i < stored->frames.size(); ++i) {
    const auto& frame = stored->frames[i];
    if (frame.id != laid.storyboard.frames[i].id ||
        frame.template_ != laid.storyboard.frames[i].template_)
      return false;
    // With an error code, a path that can't be examined counts as a missing still instead of
    // throwing.
    std::error_code error;
    if (!fs::is_regular_file(take / frame.snapshot, error)) return false;
  }
  return true;
}

}  // namespace reva::video::frames
