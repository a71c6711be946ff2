// The flow's operations that the studio commands call before they are built.

#include "video/flow/pending.hpp"

#include "base/error.hpp"
#include "video/flow/loop.hpp"
#include "video/flow/script_gate.hpp"
#include "video/flow/sketch_gate.hpp"
#include "video/flow/takes.hpp"

namespace reva::video::flow {
namespace {

// Because it is marked as never returning, the functions below can end in it without returning a
// value.
[[noreturn]] void not_yet() {
  throw Refusal("Video lessons can't be made in this version of Vellacord yet.");
}

}  // namespace

// Like the other operations that call `not_yet`, this throws before touching the desk, so a caller
// gets a `Refusal` and no take is changed.
VideoJob job(Desk&, std::string_view) { not_yet(); }
std::vector<VideoSummary> list(Desk&, std::string_view) { not_yet(); }
VideoJob start(Ctx&, const StartRequest&) { not_yet(); }
VideoJob resume(Ctx&, const ResumeRequest&) { not_yet(); }
VideoJob new_take(Ctx&, const TakeRequest&) { not_yet(); }
void discard(Ctx&, std::string_view) { not_yet(); }
VideoJob render_final(Ctx&, std::string_view) { not_yet(); }
// Returns quietly instead of throwing, so a task that runs it simply ends.
void advance(Ctx&, std::string_view) {}
// The returned function drops each event and captures nothing, so it doesn't depend on the sink's
// lifetime.
Emit emitter(EventSink&) {
  return [](FlowEvent) {};
}

VideoJob mark_script_lines(Ctx&, std::string_view, const std::vector<take::Mark>&) { not_yet(); }
VideoJob edit_script_line(Ctx&, const LineEdit&) { not_yet(); }
VideoJob approve_script(Ctx&, std::string_view, bool) { not_yet(); }
VideoJob apply_script_cut(Ctx&, std::string_view, const std::vector<std::string>&) { not_yet(); }
VideoJob revise_script(Ctx&, std::string_view) { not_yet(); }
VideoJob set_frame_words(Ctx&, const WordsChange&) { not_yet(); }
VideoJob set_frame_template(Ctx&, const TemplateChange&) { not_yet(); }
VideoJob approve_sketch(Ctx&, std::string_view) { not_yet(); }

}  // namespace reva::video::flow
