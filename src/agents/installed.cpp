/*
 * Finds the agents' programs and sets up the folders that a runner works with, and clears the
 * scratch folder of earlier calls. For both programs an environment variable comes first and is
 * taken as it stands, without a look at the disk. Claude Code is then sought in fixed places at
 * each call, while Codex's place is remembered in the database.
 */
#include "agents/installed.hpp"

#include "agents/cli/claude.hpp"
#include "agents/cli/gemini.hpp"
#include "base/env.hpp"
#include "base/log.hpp"
#include "storage/config.hpp"
#include "storage/open.hpp"
#include "storage/setting_values.hpp"
#include "system/processes/programs.hpp"

namespace reva::agents {
namespace {

// The home folder's copy goes ahead of the machine-wide ones. When none exists the bare name is
// returned, so this never reports that the program is absent.
std::string find_claude() {
  if (auto configured = env::get("VELLACORD_CLAUDE_BIN")) return *configured;
  auto places = process::machine_places({"/usr/local/bin/claude", "/opt/homebrew/bin/claude"});
  places.insert(places.begin(), env::get("HOME").value_or("") + "/.local/bin/claude");
  const auto found = std::ranges::find_if(places, files::exists);
  return found == places.end() ? "claude" : found->string();
}

const db::Setting codex_setting{"codex_bin", db::Archived::Carried, db::values::line};

/// Where it was last time, or else where a search finds it, which is then remembered.
std::optional<std::string> find_codex(Connection& db) {
  if (auto configured = env::get("VELLACORD_CODEX_BIN")) return configured;
  std::optional<std::string> path;
  log::on_failure(log::Level::Debug, "could not read where Codex was",
                  [&] { path = db::get_config(db, codex_setting); });
  // A remembered path whose file has gone is not used; the search below then replaces it.
  if (path && files::exists(*path)) return path;

  path = process::resolve("codex");
  if (path) {
    // A failed write is only logged, as the path found is still good for this run.
    log::on_failure(log::Level::Debug, "could not store where Codex is",
                    [&] { db::set_config(db, codex_setting, *path); });
  }
  return path;
}

fs::path scratch_folder(const fs::path& data_dir) { return data_dir / "scratch"; }

}  // namespace

Runner installed_runner(Connection& db, const fs::path& data_dir, execution_log::Feed feed) {
  return {.claude_bin = find_claude(),
          .codex_bin = find_codex(db),
          .scratch = scratch_folder(data_dir),
          .db = data_dir / db::file_name,
          .feed = std::move(feed)};
}

std::size_t sweep_scratch(const fs::path& data_dir) {
  // What Gemini CLI keeps of a call names the call's folder, so it goes first.
  std::size_t swept = adapters::forget_gemini_calls_in(scratch_folder(data_dir));
  swept += adapters::forget_claude_sockets_of(scratch_folder(data_dir));
  // With an error code, a scratch folder that does not exist gives an empty loop instead of an
  // exception.
  std::error_code absent;
  for (const auto& entry : fs::directory_iterator{scratch_folder(data_dir), absent}) {
    files::remove(entry.path());
    ++swept;
  }
  return swept;
}

}  // namespace reva::agents
