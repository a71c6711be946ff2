#pragma once

#include <deque>
#include <list>

#include "base/guarded.hpp"
#include "commands/call.hpp"
#include "platform/desktop.hpp"
#include "system/processes/child.hpp"

namespace reva::test {

/// What a desk with no windows sends in place of a notification, so that tests can see it.
inline constexpr Event<Json> notification_shown{"desktop:notification"};

class HeadlessWindow final : public platform::Window {
 public:
  explicit HeadlessWindow(const platform::WindowPlan& plan)
      : label_(plan.label), frame_{0, 0, plan.size.width, plan.size.height} {}

  const std::string& label() const override { return label_; }
  bool is_visible() const override { return visible_; }
  bool has_focus() const override { return visible_ && focused_ == this; }
  platform::Size size() const override { return {frame_.width, frame_.height}; }

  void show() override { visible_ = true; }
  void hide() override { visible_ = false; }
  void focus() override { focused_ = this; }
  void request_attention() override {}
  void close() override { closed_ = true; }
  void place(platform::Rect frame) override { frame_ = frame; }
  void resize(platform::Size size) override {
    place({frame_.x, frame_.y, size.width, size.height});
  }
  void keep_above(bool above) override { above_ = above; }
  void fill_display(std::optional<platform::Rect> display) override;
  void leave_display() override { filling_ = false; }

  static void give_focus_away() { focused_ = nullptr; }
  bool is_closed() const { return closed_; }
  Json describe() const;

 private:
  static inline const HeadlessWindow* focused_ = nullptr;

  std::string label_;
  platform::Rect frame_;
  bool visible_ = false;
  bool above_ = false;
  bool filling_ = false;
  bool closed_ = false;
};

/// A window system that draws nothing and only remembers what it was asked. It has two displays
/// side by side, and hands its events on.
class HeadlessDesktop final : public platform::Desktop {
 public:
  explicit HeadlessDesktop(EventSink& events) : events_(events) {}

  /// Makes this the window thread, until the desk exits or standard input ends. Of a line longer
  /// than `longest_line_bytes`, `on_line` is given only that many bytes and one more. A long line
  /// is handed over in the buffer it was read into, which is not copied.
  void run(const std::function<void(std::string line)>& on_line, std::size_t longest_line_bytes);
  void run_posted();

  /// The calls by which a test plays the learner. Each is answered with the state of the desktop:
  ///
  ///     desktop:state                   desktop:close {label}     desktop:blur {label}
  ///     desktop:click_item {x, y}       desktop:choose {id}       desktop:press_shortcut
  ///     desktop:reopen                  desktop:quit
  commands::Answer play(const commands::Call& call);

  void post(std::function<void()> work) override;
  void drop_posted() override;
  void set_handlers(platform::DesktopHandlers handlers) override {
    handlers_ = std::move(handlers);
  }
  void exit(platform::Exit) override { running_ = false; }
  platform::Window& open(const platform::WindowPlan& plan) override;
  std::vector<platform::Window*> windows() override;
  std::vector<platform::Display> displays() override;
  void hold_keyboard(bool held) override { keyboard_held_ = held; }
  void add_shortcut(platform::Shortcut, std::function<void()> on_press) override;
  /// Emits "desktop:notification".
  void notify(const std::string& title, const std::string& body) override;
  void set_menu_bar_item(platform::MenuBarItem item) override { item_ = std::move(item); }
  void release_page_files() override {}

 private:
  void deliver(std::string_view event, std::string payload_json) override;
  Json describe() const;

  EventSink& events_;
  Guarded<std::deque<std::function<void()>>> posted_;
  process::Pipe wake_;
  bool running_ = true;

  platform::DesktopHandlers handlers_;
  std::list<HeadlessWindow> windows_;
  platform::MenuBarItem item_;
  std::function<void()> on_shortcut_;
  bool keyboard_held_ = false;
};

}  // namespace reva::test
