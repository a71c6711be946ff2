// The whole desk without windows. It speaks the messages of commands/wire.hpp, one a line, on
// standard input and output, and quits at the end of its input.

#include <csignal>
#include <iostream>
#include <mutex>

#include "app/setup.hpp"
#include "base/env.hpp"
#include "base/log.hpp"
#include "commands/wire.hpp"
#include "desktop/bridge.hpp"
#include "platform/folders.hpp"
#include "support/headless/reached.hpp"
#include "support/headless_desktop.hpp"
#include "support/skipping_clock.hpp"

namespace reva {
namespace {

namespace wire = commands::wire;

class Output : public EventSink {
 public:
  explicit Output(test::Reached& reached) : reached_(reached) {}

  void say(std::string_view message) {
    std::lock_guard lock{mutex_};
    std::cout << message << std::endl;
  }

 private:
  void deliver(std::string_view event, std::string payload_json) override {
    reached_.event(event);
    say(wire::event_message(event, payload_json));
  }

  test::Reached& reached_;
  std::mutex mutex_;
};

/// A test brings its own key, and an update lands in the data folder instead of on this program.
updater::Source update_source() {
  return {.public_key = env::get("VELLACORD_UPDATE_KEY").value_or(""),
          .program = platform::data_folder() / "updated-program"};
}

void serve(app::Flags flags) {
  test::Reached reached;
  Output output{reached};
  test::HeadlessDesktop desktop{output};
  const test::SkippingClock clock;
  const auto state = app::setup(flags, desktop, update_source(), clock);
  desktop::MediaServer media{state->data_dir};
  desktop::Bridge bridge{*state, media};
  output.say(R"({"ready":true})");

  desktop.run(
      [&](std::string line) {
        bridge.read(std::move(line), [&](wire::Request request) {
          const auto respond = [&output, id = request.id](const commands::Answer& answer) {
            output.say(wire::answer_message(id, answer));
          };
          auto& call = request.call;
          if (!call) return respond(std::unexpected(call.error()));
          reached.command(call->command);
          if (call->command.starts_with("desktop:")) return respond(desktop.play(*call));
          bridge.dispatch(platform::windows::main, std::move(*call), respond);
        });
      },
      wire::max_message_bytes);
}

}  // namespace
}  // namespace reva

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  std::ios::sync_with_stdio(false);
  reva::log::configure();
  try {
    reva::serve(reva::app::Flags::from({argv, argv + argc}));
  } catch (const std::exception& failure) {
    std::cerr << "Failed to setup app: " << failure.what() << '\n';
    return 1;
  }
}
