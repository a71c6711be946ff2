/*
 * Filters, formats and prints log lines through one shared `Output`. `write` derives a target from
 * the source file, asks `level_for` whether the line may pass, and only then formats it.
 * `configure` changes the shared filter without a lock, which is why it must run before other
 * threads log.
 */
#include "base/log.hpp"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "base/env.hpp"
#include "base/incoming.hpp"
#include "base/text.hpp"

namespace reva::log {
namespace {

struct Output {
  // The bracket opened here is closed in `write`, after the target.
  Output() { logger.set_pattern("[%Y-%m-%dT%H:%M:%SZ %^%l%$ %v", spdlog::pattern_time_type::utc); }

  std::string filter = "info";
  // Must stay above `logger`, which is initialised from it.
  std::shared_ptr<spdlog::sinks::stderr_color_sink_mt> sink =
      std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
  spdlog::logger logger{"desk", sink};
};

Output& output() {
  static Output instance;
  return instance;
}

// "/work/src/agents/runner.cpp" becomes "agents::runner"; a path without "src/" keeps all its
// folders.
std::string target_of(std::string_view file) {
  constexpr std::string_view root = "src/";
  if (const auto at = file.rfind(root); at != file.npos) file.remove_prefix(at + root.size());
  return text::replace_all(file.substr(0, file.rfind('.')), "/", "::");
}

// Trace shares debug, the lowest level that `configure` lets the logger pass.
spdlog::level::level_enum severity(Level level) {
  switch (level) {
    case Level::Error: return spdlog::level::err;
    case Level::Warn: return spdlog::level::warn;
    case Level::Info: return spdlog::level::info;
    default: return spdlog::level::debug;
  }
}

spdlog::color_mode colors(std::string_view style) {
  if (style == "always") return spdlog::color_mode::always;
  if (style == "never") return spdlog::color_mode::never;
  return spdlog::color_mode::automatic;
}

}  // namespace

void configure() {
  output().filter = text::non_blank(env::get("VELLACORD_LOG")).value_or("info");
  output().sink->set_color_mode(colors(env::get("VELLACORD_LOG_STYLE").value_or("auto")));
  output().logger.set_level(spdlog::level::debug);
}

// The longest matching prefix wins, and the later of two equally long. With "warn,agents=debug",
// "agents::runner" gets Debug and other targets Warn. A bare name such as "agents" means trace, a
// rule with an unreadable level is skipped, and a target that no rule matches is Off.
Level level_for(std::string_view filter, std::string_view target) {
  const auto read = [](std::string_view name) {
    return enums::parse<Level>(text::ascii_lower(text::trim(name)));
  };
  auto chosen = Level::Off;
  std::size_t longest_match = 0;
  for (const auto rule : text::split(filter, ",")) {
    if (text::is_blank(rule)) continue;
    auto [prefix, level] = text::split_once(rule, "=").value_or(std::pair{rule, "trace"});
    if (read(rule)) prefix = {}, level = rule;
    prefix = text::trim(prefix);
    if (!read(level) || !target.starts_with(prefix) || prefix.size() < longest_match) continue;
    chosen = *read(level);
    longest_match = prefix.size();
  }
  return chosen;
}

void write(Level level, std::string_view file, std::string_view form, fmt::format_args values) {
  const auto target = target_of(file);
  // Relies on the order of `Level`, from Off up to Trace.
  if (level > level_for(output().filter, target)) return;
  // A line may quote an address or a setting, which can carry a password; and a value given from
  // outside, which must not start a line of its own.
  output().logger.log(severity(level), "{}] {}", target,
                      text::controls_escaped(incoming::report(fmt::vformat(form, values))));
}

}  // namespace reva::log
