#pragma once

#include <deque>
#include <functional>
#include <memory>

#include "base/guarded.hpp"
#include "desktop/assets.hpp"
#include "desktop/bridge.hpp"
#include "desktop/wx/status_icon.hpp"
#include "desktop/wx/toolkit.hpp"
#include "platform/desktop.hpp"

namespace reva::desktop {

class WebWindow;

/// The real window system, through wxWidgets. The thread that makes it is the window thread.
///
/// The toolkit handles events in the middle of some calls. So whatever it reports is posted, and
/// posted work runs strictly one piece after another.
class WxDesktop final : public platform::Desktop {
 public:
  /// `page_script` runs in every page, after the bridge is in place. The pages keep what they store
  /// in `page_data`.
  WxDesktop(Assets assets, std::string page_script, const fs::path& page_data);

  /// Handles events and the pages' calls, until `exit`.
  platform::Exit run(Bridge& bridge);
  /// Whether a page gets its messages through its own `eval`, which its policy must then allow.
  static bool messages_pass_eval();

  void post(std::function<void()> work) override;
  void drop_posted() override;
  void set_handlers(platform::DesktopHandlers handlers) override {
    handlers_ = std::move(handlers);
  }
  void exit(platform::Exit how) override;
  platform::Window& open(const platform::WindowPlan& plan) override;
  std::vector<platform::Window*> windows() override;
  std::vector<platform::Display> displays() override;
  void hold_keyboard(bool held) override;
  void add_shortcut(platform::Shortcut shortcut, std::function<void()> on_press) override;
  void notify(const std::string& title, const std::string& body) override;
  void set_menu_bar_item(platform::MenuBarItem item) override;
  void release_page_files() override { assets_.release_memory(); }

 private:
  void deliver(std::string_view event, std::string payload_json) override;
  void run_posted();
  void on_message(const std::string& label, std::string message);

  const Assets assets_;
  const std::string page_script_;
  platform::DesktopHandlers handlers_;
  Guarded<std::deque<std::function<void()>>> posted_;
  /// Set while the event loop runs.
  Bridge* bridge_ = nullptr;
  bool working_ = false;
  platform::Exit exit_ = platform::Exit::Quit;

  Toolkit toolkit_;
  std::unique_ptr<StatusIcon> status_icon_;
};

}  // namespace reva::desktop
