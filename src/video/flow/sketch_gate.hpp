#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "video/flow/ctx.hpp"
#include "video/flow/row.hpp"
#include "video/flow/view.hpp"

/// The sketch gate: the learner changes a line's words on screen or a frame's template, at the
/// board or at the preview, or approves the board so that the video is assembled. Each operation
/// throws `Refusal` with the sentence for the learner.
namespace reva::video::flow {

struct WordsChange {
  std::string id;
  std::string line_id;
  std::string on_screen;
};
BOOST_DESCRIBE_STRUCT(WordsChange, (), (id, line_id, on_screen))

struct TemplateChange {
  std::string id;
  std::string frame_id;
  script::Template template_ = script::Template::Title;
};
BOOST_DESCRIBE_STRUCT(TemplateChange, (), (id, frame_id, template_))

VideoJob set_frame_words(Ctx& ctx, const WordsChange& change);
VideoJob set_frame_template(Ctx& ctx, const TemplateChange& change);
/// Approves the board and claims the take to assemble it.
VideoJob approve_sketch(Ctx& ctx, std::string_view id);

/// Refuses a take that isn't waiting at its board or its preview.
void at_frames(const Row& row);
/// The place of the first storyboard frame with this id; throws `Refusal`.
std::size_t frame_index(const script::Plan& plan, std::string_view frame_id);

}  // namespace reva::video::flow
