#include <unistd.h>

#include "base/embedded.hpp"
#include "base/error.hpp"
#include "base/lists.hpp"
#include "base/log.hpp"
#include "base/product.hpp"
#include "base/text.hpp"
#include "base/xml.hpp"
#include "platform/folders.hpp"
#include "platform/wakeups.hpp"
#include "system/processes/process.hpp"

namespace reva::platform {
namespace {

constexpr std::string_view earlier_label = "com.halvenmoor.tambrel";
/// What launchd answers when the agent is loaded already.
constexpr std::string_view already_loaded = "Bootstrap failed: 5";

fs::path plist_path(std::string_view label) {
  return home_folder() / "Library/LaunchAgents" / fmt::format("{}.plist", label);
}

std::string calendar_entry(scheduler::ClassTime time) {
  return fmt::format(
      "    <dict>\n"
      "      <key>Hour</key><integer>{}</integer>\n"
      "      <key>Minute</key><integer>{}</integer>\n"
      "    </dict>",
      time.hour, time.minute);
}

std::string domain() { return fmt::format("gui/{}", ::getuid()); }

void boot_out(std::string_view label) {
  log::on_failure(log::Level::Debug, "launchctl bootout failed", [&] {
    process::run({"launchctl", {"bootout", fmt::format("{}/{}", domain(), label)}});
  });
}

class Launchd : public Wakeups {
  std::string_view name() const override { return "launchd"; }
  std::string_view file_kind() const override { return "plist"; }

  std::vector<File> files(const fs::path& program,
                          const scheduler::ClassTimes& times) const override {
    return {{plist_path(product::identifier),
             text::fill(embedded::file("resources/wakeups/agent.plist"),
                        {{"label", product::identifier},
                         {"program", xml::escape(unicode::lossy(program.native()))},
                         {"calendar", text::join(lists::map(times, calendar_entry), "\n")}})}};
  }

  bool load() const override {
    boot_out(product::identifier);
    const auto done =
        process::run({"launchctl", {"bootstrap", domain(), plist_path(product::identifier)}});
    if (done.ok() || done.errors.contains(already_loaded)) return true;
    throw Refusal("launchctl bootstrap failed: {}", unicode::lossy(done.errors));
  }

  // launchd loads the agents of this folder by itself at each log-in, and booting out a job that
  // a wrong answer took for missing would end a desk that it started.
  bool loaded() const override { return true; }

  void remove() const override {
    // The file goes first: booting out ends a desk that the agent itself started.
    log::on_failure(log::Level::Debug, "could not delete the launch agent",
                    [] { files::remove(plist_path(product::identifier)); });
    boot_out(product::identifier);
  }

  void retire_legacy() const override {
    log::on_failure(log::Level::Debug, "could not delete the earlier launch agent", [] {
      if (!files::exists(plist_path(earlier_label))) return;
      boot_out(earlier_label);
      files::remove(plist_path(earlier_label));
      log::info("removed the launch agent from before the rename");
    });
  }
};

}  // namespace

const Wakeups& launchd() {
  static const Launchd manager;
  return manager;
}

}  // namespace reva::platform
