/*
 * Owns the event loop and a locked queue of work, which runs one piece at a time on the window
 * thread. A page's message is posted, read and dispatched by the bridge, and its answer goes back
 * to the window with the same label. The queue moves only while a bridge is set: `run` sets it and
 * `exit` clears it.
 */
#include "desktop/wx/wx_desktop.hpp"

#include <wx/display.h>
#include <wx/notifmsg.h>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/xml.hpp"
#include "commands/wire.hpp"
#include "desktop/wx/convert.hpp"
#include "desktop/wx/native.hpp"
#include "desktop/wx/web_window.hpp"
#include "platform/host.hpp"

namespace reva::desktop {
namespace {

namespace wire = commands::wire;

// The cast is unchecked; it holds because `open` makes nothing but `WebWindow`s and `windows`
// returns nothing else.
WebWindow& web(platform::Window& window) { return static_cast<WebWindow&>(window); }

}  // namespace

// The toolkit's callbacks use the queue and the handlers, so those members are declared before
// `toolkit_` and outlive it. A quit request goes to a handler, while terminate exits without
// asking.
WxDesktop::WxDesktop(Assets assets, std::string page_script, const fs::path& page_data)
    : assets_(std::move(assets)),
      page_script_(std::move(page_script)),
      toolkit_({.reopen = [this] { post([this] { handlers_.on_reopen(); }); },
                .quit = [this] { post([this] { handlers_.on_quit_request(); }); },
                .terminate = [this] { post([this] { exit(platform::Exit::Quit); }); }}) {
  native::keep_page_data_in(page_data);
}

platform::Exit WxDesktop::run(Bridge& bridge) {
  bridge_ = &bridge;
  // Work posted before this call stayed queued for want of a bridge, and its own wake-up may
  // already be spent.
  wxTheApp->CallAfter([this] { run_posted(); });
  wxTheApp->OnRun();
  return exit_;
}

bool WxDesktop::messages_pass_eval() { return native::scripts_run_through_eval; }

void WxDesktop::exit(platform::Exit how) {
  exit_ = how;
  // Stops `run_posted` after the piece now running; what is left stays queued.
  bridge_ = nullptr;
  hold_keyboard(false);
  native::close_menus();
  for (auto* window : windows()) window->hide();
  wxTheApp->ExitMainLoop();
}

void WxDesktop::post(std::function<void()> work) {
  posted_.lock()->push_back(std::move(work));
  // One wake-up can drain the whole queue, so a later one may find nothing to do.
  wxTheApp->CallAfter([this] { run_posted(); });
}

void WxDesktop::drop_posted() {
  // Each batch is let go outside the lock, and what it posts as it goes is dropped in turn.
  while (!posted_.replace({}).empty()) continue;
}

void WxDesktop::run_posted() {
  // When a piece lets the toolkit handle events, a wake-up can land here again. It returns at
  // once, and the outer loop takes the new work afterwards.
  if (std::exchange(working_, true)) return;
  while (bridge_ != nullptr && !posted_.lock()->empty()) {
    // The lock is not held while the piece runs, so the piece may post more.
    const auto work = std::move(posted_.lock()->front());
    posted_.lock()->pop_front();
    log::on_failure(log::Level::Error, "work on the window thread failed", work);
  }
  working_ = false;
}

void WxDesktop::deliver(std::string_view event, std::string payload_json) {
  // The message is built before this returns, so `event` need not outlive the call. The windows
  // are looked up later, when the piece runs.
  post([this, message = wire::event_message(event, payload_json)] {
    for (auto* window : windows()) web(*window).send(message);
  });
}

void WxDesktop::on_message(const std::string& label, std::string message) {
  // `bridge_` needs no check, since this runs as posted work, which starts only while it is set.
  bridge_->read(std::move(message), [this, label](wire::Request request) {
    // Holds the label and not the window, which may be gone by the time an answer comes.
    const auto respond = [this, label, id = request.id](const commands::Answer& answer) {
      with_window(label, [reply = wire::answer_message(id, answer)](platform::Window& window) {
        web(window).send(reply);
      });
    };
    if (!request.call) return respond(std::unexpected(request.call.error()));
    bridge_->dispatch(label, std::move(*request.call), respond);
  });
}

platform::Window& WxDesktop::open(const platform::WindowPlan& plan) {
  const auto receive = [this, label = plan.label](std::string message) {
    post([this, label, message = std::move(message)] mutable {
      on_message(label, std::move(message));
    });
  };
  auto* window = new WebWindow{plan, {assets_, bridge_script(plan.label) + page_script_, receive}};

  window->Bind(wxEVT_CLOSE_WINDOW, [this, window](wxCloseEvent& event) {
    if (event.CanVeto()) event.Veto();
    with_window(window->label(), [this](auto& asked) { handlers_.on_close_request(asked); });
  });
  window->Bind(wxEVT_ACTIVATE, [this, label = plan.label](wxActivateEvent& event) {
    // Handlers bound earlier run after this one, and without the skip the window's own size-limit
    // handler would miss the event.
    event.Skip();
    if (event.GetActive()) return;
    with_window(label, [this](auto& left) { handlers_.on_focus_lost(left); });
  });
  return *window;
}

std::vector<platform::Window*> WxDesktop::windows() {
  std::vector<platform::Window*> open;
  for (wxWindow* top_level : wxTopLevelWindows) {
    auto* window = dynamic_cast<WebWindow*>(top_level);
    // A closed window stays in the toolkit's list until its scripts have ended and it is
    // destroyed.
    if (window != nullptr && !window->is_closed()) open.push_back(window);
  }
  return open;
}

std::vector<platform::Display> WxDesktop::displays() {
  wxDisplay::InvalidateCache();
  std::vector<platform::Display> found;
  for (unsigned index = 0; index < wxDisplay::GetCount(); ++index) {
    const wxDisplay display{index};
    found.push_back(
        {from_wx(display.GetGeometry()), from_wx(display.GetClientArea()), display.IsPrimary()});
  }
  // X11 lets the learner leave it open which display is the primary one.
  if (!found.empty() && std::ranges::none_of(found, &platform::Display::primary)) {
    found.front().primary = true;
  }
  return found;
}

void WxDesktop::hold_keyboard(bool held) { native::hold_keyboard(held); }

void WxDesktop::add_shortcut(platform::Shortcut shortcut, std::function<void()> on_press) {
  // With no window open, `at` throws.
  native::add_shortcut(web(*windows().at(0)), shortcut, [this, on_press] { post(on_press); });
}

void WxDesktop::notify(const std::string& title, const std::string& body) {
  // On Linux the body is read as markup, and it can hold a class's name.
  wxNotificationMessage notification{to_wx(title),
                                     to_wx(platform::is_macos ? body : xml::escape(body))};
  if (!notification.Show()) throw Refusal("the system did not show it");
}

void WxDesktop::set_menu_bar_item(platform::MenuBarItem item) {
  if (!status_icon_) status_icon_ = std::make_unique<StatusIcon>(*this);
  status_icon_->show(std::move(item));
}

}  // namespace reva::desktop
