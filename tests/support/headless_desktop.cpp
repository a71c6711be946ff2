#include "support/headless_desktop.hpp"

#include <array>
#include <utility>

#include <poll.h>

#include "base/log.hpp"

namespace reva::test {
namespace {

constexpr int item_side = 24;

struct Gesture {
  std::string label;
  std::string id;
  int x = 0;
  int y = 0;

  static constexpr json::Rules json_rules{.defaulted = "*"};
};
BOOST_DESCRIBE_STRUCT(Gesture, (), (label, id, x, y))

/// What can be read without waiting; nothing at the end of the input.
constexpr std::size_t read_bytes = 65536;

std::string read_some(int descriptor) {
  std::array<char, read_bytes> buffer;
  const auto count = ::read(descriptor, buffer.data(), buffer.size());
  return {buffer.data(), static_cast<std::size_t>(std::max<ssize_t>(count, 0))};
}

}  // namespace

void HeadlessWindow::fill_display(std::optional<platform::Rect> display) {
  frame_ = display.value_or(frame_);
  visible_ = filling_ = true;
}

Json HeadlessWindow::describe() const {
  return {{"visible", visible_},
          {"focused", has_focus()},
          {"above", above_},
          {"fills_display", filling_},
          {"frame", {frame_.x, frame_.y, frame_.width, frame_.height}}};
}

void HeadlessDesktop::run(const std::function<void(std::string)>& on_line,
                          std::size_t longest_line_bytes) {
  // Reserved whole, so that a long line is never copied to grow; pages that are not written cost
  // nothing.
  const auto empty_buffer = [&] {
    std::string buffer;
    buffer.reserve(longest_line_bytes + read_bytes + 1);
    return buffer;
  };
  std::string unread = empty_buffer();
  // Where to look for the end of the line; what lies before holds none.
  std::size_t scanned = 0;
  for (run_posted(); running_; run_posted()) {
    if (const auto end = unread.find('\n', scanned); end != std::string::npos) {
      if (unread.size() <= read_bytes) {
        on_line(unread.substr(0, end));
        unread.erase(0, end + 1);
      } else {
        // A long line, an archive say, goes with the buffer it was read into, and the pages it
        // was written into go back to the system with it, wherever its reader lets it go.
        auto rest = empty_buffer();
        rest.append(unread, end + 1);
        unread.resize(end);
        on_line(std::exchange(unread, std::move(rest)));
      }
      scanned = 0;
      continue;
    }
    // Of a line that is too long, only enough is kept to show that it is.
    if (unread.size() > longest_line_bytes) unread.resize(longest_line_bytes + 1);
    scanned = unread.size();
    std::array<pollfd, 2> sources{{{STDIN_FILENO, POLLIN}, {wake_.read.get(), POLLIN}}};
    if (::poll(sources.data(), sources.size(), -1) < 0) continue;
    if (sources[1].revents != 0) read_some(wake_.read.get());
    if (sources[0].revents == 0) continue;
    const auto more = read_some(STDIN_FILENO);
    if (more.empty() && unread.empty()) return;
    unread += more.empty() ? "\n" : more;
  }
}

void HeadlessDesktop::post(std::function<void()> work) {
  auto posted = posted_.lock();
  if (posted->empty()) std::ignore = ::write(wake_.write.get(), "!", 1);
  posted->push_back(std::move(work));
}

void HeadlessDesktop::drop_posted() {
  // Each batch is let go outside the lock, and what it posts as it goes is dropped in turn.
  while (!posted_.replace({}).empty()) continue;
}

void HeadlessDesktop::run_posted() {
  for (auto batch = posted_.replace({}); !batch.empty(); batch = posted_.replace({})) {
    for (const auto& work : batch) log::on_failure(log::Level::Error, "posted work failed", work);
  }
}

void HeadlessDesktop::deliver(std::string_view event, std::string payload_json) {
  pass_on(events_, event, std::move(payload_json));
}

platform::Window& HeadlessDesktop::open(const platform::WindowPlan& plan) {
  return windows_.emplace_back(plan);
}

std::vector<platform::Window*> HeadlessDesktop::windows() {
  std::vector<platform::Window*> found;
  for (auto& window : windows_) {
    if (!window.is_closed()) found.push_back(&window);
  }
  return found;
}

std::vector<platform::Display> HeadlessDesktop::displays() {
  return {{.bounds{0, 0, 1440, 900}, .work_area{0, item_side, 1440, 876}, .primary = true},
          {.bounds{1440, 0, 1920, 1080}, .work_area{1440, 0, 1920, 1080}}};
}

void HeadlessDesktop::add_shortcut(platform::Shortcut, std::function<void()> on_press) {
  on_shortcut_ = std::move(on_press);
}

void HeadlessDesktop::notify(const std::string& title, const std::string& body) {
  emit(notification_shown, Json{{"title", title}, {"body", body}});
}

commands::Answer HeadlessDesktop::play(const commands::Call& call) try {
  const auto gesture = json::read_node<Gesture>(call.args);
  const auto target = [&]() -> platform::Window& {
    if (auto* found = window(gesture.label)) return *found;
    throw std::runtime_error("no such window");
  };
  const std::map<std::string_view, std::function<void()>> actions{
      {"desktop:state", [] {}},
      {"desktop:close", [&] { handlers_.on_close_request(target()); }},
      {"desktop:blur",
       [&] {
         HeadlessWindow::give_focus_away();
         handlers_.on_focus_lost(target());
       }},
      {"desktop:click_item",
       [&] {
         item_.on_click({gesture.x, gesture.y, item_side, item_side});
       }},
      {"desktop:choose", [&] { item_.on_choice(gesture.id); }},
      {"desktop:press_shortcut", on_shortcut_},
      {"desktop:reopen", handlers_.on_reopen},
      {"desktop:quit", handlers_.on_quit_request}};
  actions.at(call.command)();
  run_posted();
  return json::write(describe());
} catch (const std::exception& failure) {
  return std::unexpected(failure.what());
}

Json HeadlessDesktop::describe() const {
  Json state{{"windows", Json::object()},
             {"keyboard_held", keyboard_held_},
             {"tooltip", item_.tooltip},
             {"menu", Json::array()}};
  for (const auto& window : windows_) {
    if (!window.is_closed()) state["windows"][window.label()] = window.describe();
  }
  for (const auto& [id, text, enabled] : item_.menu) {
    state["menu"].push_back({{"id", id}, {"text", text}, {"enabled", enabled}});
  }
  return state;
}

}  // namespace reva::test
