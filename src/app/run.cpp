/*
 * Runs the desktop program from start to exit code. `run` prepares signals, the log and the flags,
 * then calls `run_desk`, which claims the single instance, builds the desk and stays in
 * `desktop.run` until that ends. The exit it returns decides whether the process ends or `restart`
 * replaces it. A standard exception from any of these steps becomes exit code 1.
 */
#include "app/run.hpp"

#include <csignal>

#include <unistd.h>

#include "app/setup.hpp"
#include "base/error.hpp"
#include "base/incoming.hpp"
#include "base/log.hpp"
#include "base/product.hpp"
#include "desktop/media_server.hpp"
#include "desktop/page_policy.hpp"
#include "desktop/wx/wx_desktop.hpp"
#include "platform/folders.hpp"
#include "platform/single_instance.hpp"
#include "shell/ticks.hpp"

namespace reva::app {
namespace {

void log_windows(platform::Desktop& desktop) {
  for (const auto* window : desktop.windows()) {
    log::info("desktop window {}: visible={}, size={}x{}", window->label(), window->is_visible(),
              window->size().width, window->size().height);
  }
}

platform::Exit run_desk(Flags flags, const Configuration& configuration) {
  // Before anything else: start-up clears away what it takes for the leftovers of an earlier run.
  make_data_folder(platform::data_folder());
  auto instance = platform::SingleInstance::claim(platform::data_folder());
  if (!instance) {
    log::info("the desk is running already, and was asked to show itself");
    return platform::Exit::Quit;
  }

  // Comes before the desktop because the page policy needs its origin.
  desktop::MediaServer media{platform::data_folder()};
  desktop::WxDesktop desktop{
      desktop::Assets{
          embedded::interface_files().front().content,
          desktop::page_policy({.media_origin = media.origin(),
                                .script_origin = configuration.page_script_origin,
                                .messages_pass_eval = desktop::WxDesktop::messages_pass_eval()})},
      configuration.page_script, platform::data_folder() / "web"};
  const auto state = setup(flags, desktop,
                           {.origin = configuration.update_origin,
                            .public_key = configuration.update_key,
                            .program = platform::program_path()},
                           configuration.clock);
  desktop::Bridge bridge{*state, media};
  // Listening starts once the state exists, since the handler dereferences it.
  const auto launches = instance->listen([&] { shell::on_second_launch(*state); });
  log_windows(desktop);
  return desktop.run(bridge);
}

/// Becomes the program that now lies where this one was started from.
[[noreturn]] void restart(std::span<char* const> arguments) {
  std::vector<char*> terminated{arguments.begin(), arguments.end()};
  // `execv` finds the end of the arguments by a null pointer, which the span leaves out.
  terminated.push_back(nullptr);
  ::execv(platform::program_path().c_str(), terminated.data());
  // Reached only when `execv` fails; on success the new program has taken over.
  throw OsError(errno);
}

}  // namespace

int run(std::span<char* const> arguments, const Configuration& configuration) try {
  // A write to a closed pipe or socket then fails with an error instead of killing the process.
  std::signal(SIGPIPE, SIG_IGN);
  log::configure();
  const auto flags = Flags::from(arguments);
  log::info("starting {} with 2 configured window(s); debug study mode: {}", product::identifier,
            flags.debug_day);
  // `run_desk` has returned by now and destroyed its locals, the claimed instance included; a
  // successful `execv` runs no destructors.
  if (run_desk(flags, configuration) == platform::Exit::Restart) restart(arguments);
  return 0;
} catch (const std::exception& failure) {
  fmt::print(stderr, "Failed to setup app: {}\n", incoming::report(failure.what()));
  return 1;
}

}  // namespace reva::app
