/*
 * Finds, reads and writes the files of a SearXNG install. `homes` lists the candidate folders in
 * order of preference: `own_home` takes the first, `installed_home` the first that is complete.
 * The text readers go through `text_of`, so a missing file counts as an empty one.
 */
#include "research/searxng/home.hpp"

#include <span>

#include "base/crypto.hpp"
#include "base/embedded.hpp"
#include "base/incoming.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "research/pyenv/environment.hpp"
#include "system/processes/programs.hpp"

namespace reva::searxng {
namespace {

constexpr std::size_t max_tail_chars = 3000;
constexpr std::size_t secret_key_bytes = 32;

std::vector<Home> homes() {
  const auto home = process::home_folder();
  if (!home) return {};
  return {{*home / ".vellacord-desk/searxng"}, {*home / ".orvane/searxng"}};
}

std::string text_of(const fs::path& file) {
  return unicode::lossy(files::try_read(file).value_or(""));
}

}  // namespace

bool Home::is_installed() const {
  return files::exists(pyenv::interpreter_of(environment())) && files::exists(source()) &&
         files::exists(marker());
}

bool Home::json_enabled() const {
  return lists::contains(text::lines(text_of(settings())), "- json", text::trim);
}

std::optional<std::string> Home::read_version() const {
  const auto frozen = text_of(source() / "searx/version_frozen.py");
  const auto assignments = text::split(frozen, "VERSION_STRING");
  if (assignments.size() < 2) return std::nullopt;
  // For `VERSION_STRING = "1.2"` the pieces are the equals sign, `1.2` and what follows, so the
  // middle one is the version. Fewer than three means a quote is missing.
  const auto quoted = text::split(assignments[1], "\"");
  if (quoted.size() < 3) return std::nullopt;
  return std::string{quoted[1]};
}

std::optional<pid_t> Home::read_pid() const {
  const auto pid = text::parse<pid_t>(text::trim(text_of(pid_file())));
  // An empty optional compares as less than 0, so unreadable text fails here too. Zero and
  // negative numbers are refused because `kill` takes them for process groups.
  return pid > 0 ? pid : std::nullopt;
}

std::string Home::log_tail(std::size_t lines) const {
  const auto whole = text_of(log());
  const auto all = text::lines(whole);
  // Asking a span for more than it holds is undefined behaviour, hence the `min`.
  const auto tail = text::join(std::span{all}.last(std::min(lines, all.size())), "\n");
  // Its lines may name an address with a password, masked before the cut could split one.
  return std::string{text::last_chars(incoming::report(tail), max_tail_chars)};
}

void Home::write_settings(std::uint16_t port) const {
  const auto yaml = text::fill(embedded::file("seed/searxng-settings.yml"),
                               {{"port", std::to_string(port)},
                                {"key", crypto::hex(crypto::random_bytes(secret_key_bytes))}});
  files::write_whole(settings(), yaml, files::owner_only);
}

Home own_home() {
  const auto known = homes();
  // Without a home folder this is a relative path, which `install` makes absolute.
  return known.empty() ? Home{"searxng"} : known.front();
}

std::optional<Home> installed_home() {
  for (const auto& home : homes()) {
    if (home.is_installed()) return home;
  }
  return std::nullopt;
}

}  // namespace reva::searxng
