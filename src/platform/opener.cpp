#include "platform/opener.hpp"

#include "base/error.hpp"
#include "platform/folders.hpp"
#include "platform/host.hpp"
#include "system/processes/child.hpp"
#include "system/processes/handover.hpp"

namespace reva::platform {
namespace {

using namespace std::chrono_literals;

constexpr auto opener = is_macos ? "open" : "xdg-open";

/// Absolute, so that no name can pass for an option or an address.
fs::path existing(const fs::path& path) {
  std::error_code failure;
  auto found = fs::canonical(path, failure);
  if (failure) throw OsError(failure);
  return found;
}

/// What the learner goes on using is not waited for; it is reaped whenever it ends.
void hand_over(const std::vector<std::string>& args) {
  process::handover::wait_for(process::handover::start(opener, args), 0ms, {});
}

}  // namespace

void open_url(const std::string& url) { hand_over({url}); }

void open_path(const fs::path& path) { hand_over({existing(path)}); }

void reveal(const fs::path& path, std::stop_token stop, std::chrono::milliseconds patience) {
  const auto file = existing(path);
  const auto folder = file.parent_path();
  const auto args =
      is_macos ? std::vector<std::string>{"-R", file} : std::vector<std::string>{folder};
  const auto nothing_shows = [&] {
    return Refusal("No file manager is there to show it. The file is in {}.", shown_path(folder));
  };
  try {
    // An opener that has nothing to show the folder with ends, and with a failure, however long a
    // busy machine keeps it starting; one that shows it may go on for as long as the file manager.
    const auto ended = process::handover::wait_for(process::handover::start(opener, args), patience,
                                                   std::move(stop));
    if (ended && *ended != 0) throw nothing_shows();
  } catch (const process::Error&) {
    throw nothing_shows();
  }
}

}  // namespace reva::platform
