// Every event that the back end sends, by its name on the wire. An event that is not listed here
// has no type in the interface.

#include "video/flow/events.hpp"

#include "audio/narration.hpp"
#include "commands/areas.hpp"
#include "focus/alarm/alarm.hpp"
#include "platform/keychain.hpp"
#include "research/searxng/install.hpp"
#include "shell/notices.hpp"
#include "shell/preparation.hpp"
#include "shell/ticks.hpp"
#include "shell/tray/panel.hpp"
#include "shell/tray/tray.hpp"
#include "shell/updater/updater.hpp"
#include "storage/log_forwarder.hpp"
#include "video/tools/installs.hpp"

namespace reva::commands {

void add_events(Table& table) {
  table.event(alarm::alarm_state);
  table.event(audio::audio_state);
  table.event(execution_log::gen_log);
  table.event(keychain::keyring_asking);
  table.event(readiness::preparation_state);
  table.event(searxng::install_steps);
  table.event(shell::classroom_owed);
  table.event(shell::classroom_state);
  table.event(tray::tray_leave);
  table.event(tray::tray_open);
  table.event(tray::tray_refresh);
  table.event(tray::tray_start);
  table.event(updater::update_available);
  table.event(updater::update_downloaded);
  table.event(updater::update_installed);
  table.event(updater::update_progress);
  table.event(video::flow::video_changed);
  table.event(video::flow::video_progress);
  table.event(video::tools::video_tools_progress);
  table.event(video::tools::video_tools_steps);
}

}  // namespace reva::commands
