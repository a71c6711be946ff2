/*
 * Runs an install in order: source, Python environment, settings, marker. Each stage starts only
 * if the one before it succeeded, and progress is reported through the `Installer`.
 */
#include "research/searxng/install.hpp"

#include "base/time.hpp"
#include "research/pyenv/environment.hpp"
#include "research/searxng/home.hpp"
#include "research/searxng/source.hpp"

namespace reva::searxng {
namespace {

bool build_environment(pyenv::Installer& installer, const Home& home) {
  constexpr const char* import_test = "import searx, msgspec, flask; print(searx.__file__)";
  const auto python = pyenv::create_venv(installer, home.environment());
  // The `&&` chain stops at the first failure, and `*python` is read only once the environment
  // exists.
  return python &&
         pyenv::pip_install(installer, *python, {"-r", home.source() / "requirements.txt"},
                            "Installing dependencies", home.source()) &&
         installer.run("Checking it imports", {*python, {"-c", import_test}, home.source()});
}

}  // namespace

void install(pyenv::Installer& installer, std::uint16_t port, const research::Pins& pins) {
  const Home home{fs::absolute(own_home().path)};
  files::make_folders(home.path);
  if (!fetch_source(installer, home, pins) || !build_environment(installer, home)) return;

  home.write_settings(port);
  installer.push("Writing settings.yml (JSON API enabled)", true);
  // Written after everything else because `is_installed` requires it: a return above leaves no new
  // marker for an unfinished install.
  files::write_whole(home.marker(), time::rfc3339_seconds(time::now()));
  installer.push("Installed", true, home.path);
}

}  // namespace reva::searxng
