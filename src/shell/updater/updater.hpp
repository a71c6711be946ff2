#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>

#include "base/events.hpp"
#include "shell/state.hpp"
#include "shell/updater/status.hpp"

namespace reva::updater {

/// How much of a newer version has been downloaded.
struct DownloadProgress {
  std::uint64_t downloaded = 0;
  std::optional<std::uint64_t> total;
};
BOOST_DESCRIBE_STRUCT(DownloadProgress, (), (downloaded, total))

inline constexpr Event<UpdateInfo> update_available{"update:available"};
inline constexpr Event<DownloadProgress> update_progress{"update:progress"};
inline constexpr Event<void> update_downloaded{"update:downloaded"};
inline constexpr Event<void> update_installed{"update:installed"};

/// Checks soon after the start and then every six hours, until stopped.
void watch(AppState& state, const std::stop_token& stop);
/// A failure is recorded in the status. Each newly found version is announced once.
UpdateStatus check(AppState& state, const std::stop_token& stop);
/// Downloads, verifies and installs the newer version, and restarts the desk.
void install(AppState& state, const std::stop_token& stop);

}  // namespace reva::updater
