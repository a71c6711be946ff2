// The flow's operations that the studio commands call before they are built.

#include "video/flow/pending.hpp"

#include "base/error.hpp"
#include "video/flow/takes.hpp"

namespace reva::video::flow {
namespace {

[[noreturn]] void not_yet() {
  throw Refusal("Video lessons can't be made in this version of Vellacord yet.");
}

}  // namespace

VideoJob start(Ctx&, const StartRequest&) { not_yet(); }
VideoJob resume(Ctx&, const ResumeRequest&) { not_yet(); }
VideoJob new_take(Ctx&, const TakeRequest&) { not_yet(); }
void discard(Ctx&, std::string_view) { not_yet(); }
VideoJob change_frame(Ctx&, const Row&, const take::Files&, const std::string&, const script::Plan&,
                      const Making&, const frames::Changes&, const frames::Changes&) {
  not_yet();
}

}  // namespace reva::video::flow
