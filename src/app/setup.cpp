#include "app/setup.hpp"

#include <string_view>

#include "base/lists.hpp"
#include "base/log.hpp"
#include "platform/folders.hpp"
#include "platform/keychain.hpp"

namespace reva::app {

using namespace std::string_view_literals;

Flags Flags::from(std::span<char* const> arguments) {
  return {.triggered = lists::contains(arguments, "--triggered"sv),
          .debug_day = lists::contains(arguments, "--debug-day"sv)};
}

std::unique_ptr<AppState> setup(Flags flags, EventSink& events) {
  log::info("initializing local study storage");
  const fs::path data_dir = platform::data_folder();
  files::make_folders(data_dir);
  keychain::set_profile_dir(data_dir);
  Connection db{data_dir / "vellacord.db"};

  auto state = std::make_unique<AppState>(data_dir, std::move(db), events, flags.debug_day);
  log::info("local study runtime ready");
  return state;
}

}  // namespace reva::app
