#pragma once

#include <chrono>
#include <map>
#include <optional>

#include "base/guarded.hpp"
#include "base/json.hpp"
#include "support/bus.hpp"
#include "support/loopback.hpp"

namespace reva::test {

class Screen;

/// The real desktop program on the current `Screen`, with a way to run scripts in its pages.
/// Its log is printed when the test fails.
class WindowDesk {
 public:
  explicit WindowDesk(std::vector<std::string> flags = {});
  ~WindowDesk();

  /// Runs the body of an asynchronous function in a window's page, once there is one, and gives
  /// what it returns. What it throws is thrown here.
  Json evaluate(std::string_view script, std::string_view label = "main");
  /// A command's reply, as that page gets it. A rejection is thrown with its text.
  Json call(std::string_view command, const Json& args = Json::object(),
            std::string_view label = "main");
  /// Hands a script to a page that will not live to answer.
  void set_off(std::string_view script, std::string_view label = "main");

  void start();
  /// Sends the signal to the desk alone, and waits for its exit code.
  std::optional<int> stop(int signal = SIGTERM);
  std::optional<int> wait_for_exit() const;

  pid_t pid() const { return process_->child().pid(); }
  std::string log() const { return process_->output(); }
  /// The test's own copy of the program.
  static fs::path program();

 private:
  Loopback::Reply serve(const Loopback::Request& request);

  /// A script that a page is to run.
  struct Offer {
    std::string script;
    /// When it was last handed to a page that asked.
    std::optional<std::chrono::steady_clock::time_point> handed_out;
  };

  std::vector<std::string> flags_;
  /// By the label of the window whose page is to run it.
  Guarded<std::map<std::string, Offer, std::less<>>> scripts_;
  Guarded<std::optional<Json>> outcome_;
  Loopback probe_;
  std::optional<Service> process_;
};

/// Clicks with the real pointer the middle of the first enabled button in the main window's page
/// whose label, or else text, begins with `name`, once there is one. Unless it is to be pressed
/// where it stands, it is first scrolled to the middle of its view.
enum class Place { IntoView, AsItStands };
void press(const Screen& screen, WindowDesk& desk, std::string_view name,
           Place place = Place::IntoView);

}  // namespace reva::test
