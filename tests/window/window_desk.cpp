#include "window/window_desk.hpp"

#include <algorithm>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "base/error.hpp"
#include "base/text.hpp"
#include "support/sandbox.hpp"
#include "system/processes/minder.hpp"
#include "window/screen.hpp"

namespace reva::test {
namespace {

constexpr std::chrono::seconds patience{90};
/// How long a page that asks for a script is kept waiting before it is told to ask again.
constexpr std::chrono::milliseconds poll_time{50};
/// A page says at once that it has its script. One that does not went before the reply reached it.
constexpr std::chrono::seconds offered_again_after{2};

}  // namespace

WindowDesk::WindowDesk(std::vector<std::string> flags)
    : flags_(std::move(flags)), probe_(std::bind_front(&WindowDesk::serve, this)) {
  fs::copy_file(build_folder() / "vellacord-probed", program());
  set_env("VELLACORD_PROBE_ORIGIN", probe_.origin());
  set_env("VELLACORD_LOG", "info");
  start();
}

WindowDesk::~WindowDesk() {
  if (testing::Test::HasFailure() || std::uncaught_exceptions() > 0) fmt::print("{}", log());
}

fs::path WindowDesk::program() { return sandbox() / "vellacord-desk"; }

void WindowDesk::start() { process_.emplace(process::Command{program(), flags_}); }

std::optional<int> WindowDesk::stop(int signal) {
  ::kill(pid(), signal);
  return wait_for_exit();
}

std::optional<int> WindowDesk::wait_for_exit() const {
  const auto code = process_->child().wait_for(patience);
  // The web view's processes still write local storage out after the desk has gone.
  // The minder keeps the group's id until the child is dropped, so it does not count.
  const auto all_ended = [&] {
    const auto listed = run_tool(
        "pgrep", {"--list-name", "--runstates", "R,S,D", "--pgroup", std::to_string(pid())});
    return std::ranges::all_of(text::lines(listed), [](std::string_view line) {
      return text::is_blank(line) || line.ends_with(fmt::format(" {}", process::minder_name));
    });
  };
  return eventually(all_ended, patience) ? code : std::nullopt;
}

void WindowDesk::set_off(std::string_view script, std::string_view label) {
  outcome_.replace({});
  (*scripts_.lock())[std::string{label}] = {.script = std::string{script}};
}

Json WindowDesk::evaluate(std::string_view script, std::string_view label) {
  set_off(script, label);
  if (!eventually([&] { return outcome_.lock()->has_value(); }, patience)) {
    throw Refusal("the window {} did not finish: {}", label, script);
  }
  const Json outcome = *outcome_.copy();
  if (const auto error = json::text_at(outcome, "/error")) throw Refusal(*error);
  return outcome.at("ok");
}

Json WindowDesk::call(std::string_view command, const Json& args, std::string_view label) {
  return evaluate(
      fmt::format("return desk.invoke({}, {})", json::write(command), json::write(args)), label);
}

Loopback::Reply WindowDesk::serve(const Loopback::Request& request) {
  // The web view fails a POST on a kept connection that the server has closed meanwhile.
  Loopback::Reply reply{.headers{{"Access-Control-Allow-Origin", "*"}, {"Connection", "close"}}};
  if (request.path == "/result") {
    outcome_.replace(json::parse(request.body));
    return reply;
  }
  if (request.path == "/taken") {
    scripts_.lock()->erase(request.body);
    return reply;
  }
  // Handed out before the pause: the page that asked may be gone by then. And a page that the
  // test has just ended may have asked before it went, so a script stays offered until a page
  // says it has it.
  {
    const auto scripts = scripts_.lock();
    const auto offer = scripts->find(request.body);
    const auto now = std::chrono::steady_clock::now();
    if (offer != scripts->end() &&
        (!offer->second.handed_out || now - *offer->second.handed_out > offered_again_after)) {
      offer->second.handed_out = now;
      reply.body = offer->second.script;
    }
  }
  if (reply.body.empty()) std::this_thread::sleep_for(poll_time);
  return reply;
}

void press(const Screen& screen, WindowDesk& desk, std::string_view name, Place place) {
  const Json box = desk.evaluate(fmt::format(R"js(
    for (;;) {{
      const button = [...document.querySelectorAll('button')].find(
        (each) => (each.getAttribute('aria-label') ?? each.textContent.replace(/\s+/g, ' ').trim())
            .startsWith({}));
      if (button && !button.disabled) {{
        if ({}) {{
          button.scrollIntoView({{ block: 'center' }});
          await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
        }}
        const {{ x, y, width, height }} = button.getBoundingClientRect();
        return {{ x: x + width / 2, y: y + height / 2 }};
      }}
      await new Promise((done) => setTimeout(done, 50));
    }}
  )js",
                                             json::write(name), place == Place::IntoView));
  const auto frame = screen.frame("main");
  screen.click(frame.x + box["x"].get<int>(), frame.y + box["y"].get<int>());
}

}  // namespace reva::test
