/*
 * Replaces the sound programs with shell scripts and talks to them through files in the sandbox's
 * home folder. The file `muted` exists while the output is muted, `hold-alerts` makes new alerts
 * last, and `heard` and `held-alerts` gain lines as sounds begin.
 */
#include "support/speaker.hpp"

#include <algorithm>

#include "base/lists.hpp"
#include "base/text.hpp"
#include "support/sandbox.hpp"
#include "system/processes/child.hpp"

namespace reva::test {
namespace {

constexpr auto mute_switch = R"sh(cd "$HOME"
case "$*" in
  get-sink-mute*) [ -e muted ] && echo "Mute: yes" || echo "Mute: no" ;;
  *"get volume settings"*) [ -e muted ] && echo true || echo false ;;
  set-sink-mute*1 | *"muted true") touch muted ;;
  set-sink-mute*0 | *"muted false") rm -f muted ;;
esac)sh";

// The process id is noted before `exec`, which keeps it, so the noted id is that of the `sleep`
// itself.
constexpr auto alert = R"sh(cd "$HOME"
echo alert >> heard
[ -e hold-alerts ] || exit 0
echo $$ >> held-alerts
exec sleep 600)sh";

std::vector<std::string> lines_of(const char* name) {
  const auto content = files::try_read(home() / name).value_or("");
  return lists::map(text::lines(content), text::trimmed);
}

}  // namespace

Speaker::Speaker() {
  for (const auto* name : {"pactl", "osascript"}) install_script(name, mute_switch);
  for (const auto* name : {"paplay", "afplay"}) install_script(name, alert);
  // A sentence arrives on standard input here, and as the first argument for `say`. A `--voices`
  // query is not noted as speech.
  install_script("espeak-ng", R"sh([ "$1" = --voices ] || echo "$(cat)" >> "$HOME/heard")sh");
  install_script("say", R"(echo "$1" >> "$HOME/heard")");
}

bool Speaker::muted() const { return files::exists(home() / "muted"); }

void Speaker::set_muted(bool muted) const {
  muted ? files::write_whole(home() / "muted", "") : files::remove(home() / "muted");
}

bool Speaker::comes_to_be_muted(bool wanted) const {
  return eventually([&] { return muted() == wanted; });
}

std::vector<std::string> Speaker::heard() const { return lines_of("heard"); }

void Speaker::hold_alerts() const { files::write_whole(home() / "hold-alerts", ""); }

// Ids stay in the file after their alerts end, so each is checked for a running process.
int Speaker::alerts_sounding() const {
  return std::ranges::count_if(lines_of("held-alerts"), [](const std::string& pid) {
    return process::is_running(text::parse<pid_t>(pid).value());
  });
}

}  // namespace reva::test
