/*
 * Makes Python virtual environments and installs packages into them, through uv when it can be
 * resolved and otherwise through the venv and pip modules of a Python found on the machine. Each
 * program runs as a step of the Installer passed in, which records its outcome, so callers get
 * only a bool or a short reason. Each function looks for uv anew, so the route can change once
 * install_uv has run.
 */
#include "research/pyenv/environment.hpp"

#include "agents/error.hpp"
#include "base/crypto.hpp"
#include "base/error.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "research/pyenv/interpreters.hpp"
#include "system/processes/programs.hpp"
#include "system/services.hpp"

namespace reva::pyenv {
namespace {

constexpr const char* pinned_python = "3.12";
constexpr const char* not_created = "the environment could not be created";

std::string no_python_advice() {
  const auto folders =
      lists::map(python_prefixes(), [](const auto& path) { return path.string(); });
  return fmt::format(
      "No Python 3.{}+ found in {}.\nInstall uv and it fetches its own Python {}:\n\n  {}",
      lowest_minor, text::join(folders, ", "), pinned_python, uv_advice);
}

void warn_of_a_new_python(Installer& installer, const FoundPython& python) {
  installer.push(
      fmt::format("Python 3.{} is newer than pinned for; trying it anyway", python.minor), true,
      fmt::format("If the install fails, install uv and it fetches Python {}:\n\n  {}",
                  pinned_python, uv_advice));
}

// Stops at the first step that fails. When no Python is found, no program has run yet to record
// that, so the advice is pushed as a failed step and returned as well.
std::expected<fs::path, std::string> create_without_uv(Installer& installer,
                                                       const fs::path& folder) {
  const auto python = find_python(installer.stop());
  if (!python) {
    const auto advice = no_python_advice();
    installer.push("python", false, advice);
    return std::unexpected(advice);
  }
  // Pushed as a step that went well, because the attempt goes on with this Python.
  if (python->too_new) warn_of_a_new_python(installer, *python);

  if (!installer.run(fmt::format("Creating a virtual environment (Python 3.{})", python->minor),
                     {python->path, {"-m", "venv", folder}})) {
    return std::unexpected(not_created);
  }
  // From here on the environment's own interpreter runs pip, so the upgrade lands in the
  // environment and not in the Python that made it.
  const auto interpreter = interpreter_of(folder);
  if (!installer.run("Updating pip", {interpreter, {"-m", "pip", "install", "--upgrade", "pip"}})) {
    return std::unexpected("pip could not be updated");
  }
  return interpreter;
}

// Meant to run inside `attempt`, which turns a Refusal thrown here into the failed step's output
// and the returned text into that of a good one.
std::string fetch_uv(const Installer& installer, const research::Pins& pins) {
  const auto home = process::home_folder();
  if (!home) throw Refusal("there is no home folder to install uv into");
  // Tested before the download, so a machine without a pinned release costs no transfer.
  if (pins.uv_sha256.empty()) throw Refusal("no release of uv is pinned for {}", pins.uv_target);

  const auto release = "uv-" + pins.uv_target;
  const auto url = fmt::format("{}/astral-sh/uv/releases/download/{}/{}.tar.gz",
                               services::github.origin(), pins.uv_version, release);
  const auto archive = installer.download(url);
  // The digest is compared before anything is written or unpacked, since the unpacked program will
  // later be run.
  if (crypto::sha256_hex(archive) != pins.uv_sha256) {
    throw Refusal("{} is not the pinned release: its SHA-256 differs", url);
  }

  const auto programs = *home / ".local/bin";
  // The scratch folder lies inside the target folder so that the rename below stays on one file
  // system; a plain rename cannot cross to another.
  const files::Scratch work{programs, crypto::identifier(".uv")};
  files::write_whole(work.path() / "uv.tar.gz", archive);
  installer.capture({"tar", {"-xzf", "uv.tar.gz"}, work.path()});
  // The archive holds a folder named after the release, such as "uv-x86_64-unknown-linux-gnu/uv".
  files::rename(work.path() / release / "uv", programs / "uv");
  return "uv " + pins.uv_version;
}

}  // namespace

// Only composes the path; whether anything exists there is not checked.
fs::path interpreter_of(const fs::path& environment) { return environment / "bin/python"; }

std::expected<fs::path, std::string> create_venv(Installer& installer, const fs::path& folder) {
  const auto uv = process::resolve("uv");
  if (!uv) return create_without_uv(installer, folder);
  // uv refuses a folder that an earlier install has left, unless it is told otherwise.
  if (!installer.run(fmt::format("Creating an isolated Python {}", pinned_python),
                     {.program = *uv,
                      .args = {"venv", "--python", pinned_python, folder},
                      .environment = {{"UV_VENV_CLEAR", "1"}}})) {
    return std::unexpected(not_created);
  }
  return interpreter_of(folder);
}

bool pip_install(Installer& installer, const fs::path& interpreter,
                 const std::vector<std::string>& packages, std::string_view step,
                 std::optional<fs::path> folder) {
  process::Command command{interpreter, {"-m", "pip", "install"}};
  std::string_view pip = "pip";
  if (const auto uv = process::resolve("uv")) {
    // Replaces the whole command, not just the program. `--python` ties uv to the given
    // interpreter, where it would otherwise choose an environment itself.
    command = {*uv, {"pip", "install", "--python", interpreter}};
    pip = "uv pip";
  }
  lists::append(command.args, packages);
  command.folder = std::move(folder);
  // `attempt` calls the work once and before it returns, so the lambda may hold locals by
  // reference and move the command away.
  return installer.attempt(step, [&] {
    try {
      return installer.capture(std::move(command));
    } catch (const GenError& failure) {
      // Offline, pip finds no version of anything, and says only that.
      if (failure.variant() != GenError::Variant::Exited) throw;
      throw Refusal(
          "{} could not install {}, which it downloads from the internet: check the connection, "
          "then try again. It said: {}",
          pip, text::join(packages, " and "), text::trimmed(failure.detail()));
    }
  });
}

void install_uv(Installer& installer, const research::Pins& pins) {
  if (const auto uv = process::resolve("uv")) {
    installer.push("uv is already here", true, *uv);
  } else if (!installer.attempt("Installing uv", [&] { return fetch_uv(installer, pins); })) {
    // `attempt` has already recorded the failure, so nothing more is pushed.
    return;
  } else if (const auto installed = process::resolve("uv")) {
    installer.push("uv ready", true, *installed);
  } else {
    installer.push("Finding uv", false,
                   "the installer finished but uv is not in a folder the desk looks in; open a new "
                   "terminal, run `uv --version`, and press Refresh detection");
  }
}

}  // namespace reva::pyenv
