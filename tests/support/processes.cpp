#include "support/processes.hpp"

#include <fmt/core.h>
#include <unistd.h>

#include "base/lists.hpp"
#include "base/text.hpp"
#include "support/sandbox.hpp"
#include "system/processes/minder.hpp"

namespace reva::test {

std::vector<Running> processes_of_this_test() {
  const std::string_view nul{"\0", 1};
  const auto ours = fmt::format("HOME={}", home().string());
  std::vector<Running> running;
  for (const auto& entry : fs::directory_iterator{"/proc"}) {
    const auto pid = text::parse<pid_t>(entry.path().filename().string());
    if (!pid || *pid == ::getpid()) continue;
    const auto environment = files::try_read(entry.path() / "environ").value_or("");
    if (!lists::contains(text::split(environment, nul), ours)) continue;
    // The state and the parent follow the name, which may hold anything but the last ")".
    const auto stat = files::try_read(entry.path() / "stat").value_or("");
    const auto fields = text::words(std::string_view{stat}.substr(stat.rfind(')') + 1));
    if (fields.size() < 2 || fields[0] == "Z") continue;
    // The minders of the test's own children, the desk's among them, are the test's.
    const auto parent = text::parse<pid_t>(fields[1]).value_or(0);
    const auto name = files::try_read(entry.path() / "comm").value_or("");
    if (parent == ::getpid() && text::trim(name) == process::minder_name) continue;
    std::error_code unreadable;
    running.push_back(
        {*pid, text::parse<pid_t>(fields[1]).value_or(0),
         fs::read_symlink(entry.path() / "exe", unreadable),
         text::replace_all(files::try_read(entry.path() / "cmdline").value_or(""), nul, " ")});
  }
  return running;
}

}  // namespace reva::test
