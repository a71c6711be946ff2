#include "system/group_members.hpp"

#include <fmt/core.h>

#include "base/files.hpp"
#include "base/text.hpp"

namespace reva::process {

bool has_members_besides(pid_t group, pid_t leader) {
#ifdef __linux__
  std::error_code unreadable;
  for (const auto& entry : fs::directory_iterator{"/proc", unreadable}) {
    const auto pid = text::parse<pid_t>(entry.path().filename().string());
    if (!pid || *pid == leader) continue;
    // The state and the group follow the name, which may hold anything but the last ")".
    const auto stat = files::try_read(entry.path() / "stat").value_or("");
    if (!stat.contains(')')) continue;
    const auto fields = text::words(std::string_view{stat}.substr(stat.rfind(')') + 1));
    if (fields.size() > 2 && fields[0] != "Z" && text::parse<pid_t>(fields[2]) == group) {
      return true;
    }
  }
#else
  (void)group, (void)leader;
#endif
  return false;
}

}  // namespace reva::process
