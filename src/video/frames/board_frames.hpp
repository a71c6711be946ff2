#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "video/frames/inputs.hpp"
#include "video/script/check.hpp"

/// The board's frames as the learner reviews them, the stored board and changes, and whether a
/// stored board still shows the frames as they are.
namespace reva::video::frames {

/// The take's changes; none when the file is absent. Throws `Refusal` when it can't be read.
Changes changes(const fs::path& take);
std::optional<Board> board(const fs::path& take);
/// The templates the frame at `index` may be put on, in template order.
std::vector<script::Template> allowed(const script::Plan& plan, const Changes& changes,
                                      std::size_t index, const script::CheckContext& check);
std::vector<BoardFrame> board_frames(const SketchInputs& inputs, const script::Plan& effective_plan,
                                     const std::vector<FrameTime>& times,
                                     const std::map<std::string, std::string>& snapshots,
                                     const script::CheckContext& check);
/// Puts one frame's page back from the current plan and changes; throws `Refusal`.
void rebuild_frame(const SketchInputs& inputs, const std::string& frame_id);
bool current(const fs::path& take, const script::Plan& plan, const Changes& changes,
             const std::string& words);

}  // namespace reva::video::frames
