#pragma once

#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

#include "base/files.hpp"
#include "shell/state.hpp"
#include "video/flow/ctx.hpp"
#include "video/flow/view.hpp"
#include "video/frames/studio.hpp"
#include "video/voice/voicing.hpp"

/// What the video commands lend the flow: the desk, the narration engine, the studio and the
/// emitter, made anew for each command and each advance task.
namespace reva::commands {

/// The desk's studio: the video tools found for its data folder, the template kit written out there
/// and the class folders finished videos are filed in. It waits for the kit no longer than `stop`
/// allows.
class DeskStudio final : public video::frames::Studio {
 public:
  explicit DeskStudio(const AppState& state, std::stop_token stop = {})
      : state_(state), data_dir_(state.data_dir), stop_(std::move(stop)) {}

  std::variant<video::tools::Toolchain, std::string> toolchain() const override;
  std::variant<video::frames::Kit, std::string> kit() const override;
  fs::path shelf(std::string_view class_name) const override;

 private:
  const AppState& state_;
  fs::path data_dir_;
  std::stop_token stop_;
};

/// What the flow borrows of the desk's state.
video::flow::Desk flow_desk(AppState& state);

/// One flow context and everything it borrows; it lives as long as the work it was made for.
class FlowContext {
 public:
  FlowContext(AppState& state, std::stop_token stop);
  FlowContext(const FlowContext&) = delete;
  FlowContext& operator=(const FlowContext&) = delete;

  video::flow::Ctx& ctx() { return ctx_; }

 private:
  video::flow::Desk desk_;
  video::voice::LocalVoice voice_;
  DeskStudio studio_;
  video::flow::Ctx ctx_;
};

/// Runs one operation of the video flow with a context of its own, and hands its answer on.
template <class Operation>
decltype(auto) with_ctx(AppState& state, std::stop_token stop, Operation&& operation) {
  FlowContext made{state, std::move(stop)};
  return std::forward<Operation>(operation)(made.ctx());
}

/// Lets the take run on in a task of its own, which the desk's quit stops and joins.
void spawn_advance(AppState& state, std::string id);
/// Lets the take run on when the operation that answered `job` claimed it.
video::flow::VideoJob go_on(AppState& state, video::flow::VideoJob job);

}  // namespace reva::commands
