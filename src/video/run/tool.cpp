/*
 * Starts a tool with two pipes, reads both until the tool ends or is stopped, and returns what it
 * said and how it ended. Reader cuts the bytes into lines; `send` cleans a line, keeps it, tests
 * it for failure marks and may pass it to the sink. A set `stopped` ends the loop, and the child
 * is dropped after it. A stopped or failed tool still yields a ToolRun; the string is for a run
 * that could not start.
 */
#include "video/run/tool.hpp"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <thread>

#include <fmt/format.h>
#include <poll.h>
#include <unistd.h>

#include "agents/job/processes.hpp"
#include "base/incoming.hpp"
#include "base/text.hpp"
#include "base/unicode.hpp"
#include "system/processes/ending.hpp"
#include "system/processes/process.hpp"

namespace reva::video::run {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kept_lines = 80;
constexpr std::size_t longest_line_bytes = 16384;
constexpr std::size_t chunk_bytes = 8192;

Clock::duration to_clock(Seconds seconds) {
  return std::chrono::duration_cast<Clock::duration>(seconds);
}

/// Cuts one stream into lines, as they arrive.
struct Reader {
  int fd;
  bool from_stdout;
  std::size_t keep;
  std::string raw;
  bool truncated = false;
  std::string line;
  bool open = true;

  template <class Send>
  void take(std::string_view bytes, Send&& send) {
    // `raw` never outgrows `keep`, so the subtraction can't wrap: with `keep` 10 and 8 bytes held,
    // 5 more bytes add 2 and set `truncated`.
    if (keep > 0) {
      const auto room = keep - raw.size();
      raw.append(bytes.substr(0, room));
      if (bytes.size() > room) truncated = true;
    }
    for (const char c : bytes) {
      // A carriage return ends a line too, so a redrawn progress line arrives as a line of its
      // own. The empty line between a carriage return and a newline is dropped in `send`.
      if (c == '\n' || c == '\r') {
        send(std::exchange(line, {}));
        continue;
      }
      // Room past the longest line for an address that the cut would fall in, masked first.
      if (line.size() < 2 * longest_line_bytes) line += c;
      // Moving the cursor back to the first column is a redraw as well; the sequence is cut off
      // and the text before it sent.
      if (line.ends_with("\x1b[1G") || line.ends_with("\x1b[G")) {
        line.erase(line.rfind('\x1b'));
        send(std::exchange(line, {}));
      }
    }
  }
};

}  // namespace

ToolSpec ToolSpec::make(std::string label, fs::path program, fs::path folder) {
  return {.label = std::move(label), .program = std::move(program), .folder = std::move(folder)};
}

// Works on a temporary and returns a reference to it, so the result of a chain must be moved into
// a ToolSpec before the statement ends.
ToolSpec&& ToolSpec::args(std::vector<std::string> more) && {
  arguments.insert(arguments.end(), more.begin(), more.end());
  return std::move(*this);
}

agents::job::Environment tool_env(const fs::path& program, const agents::job::Environment& pairs) {
  auto env = agents::job::stage_env(program);
  for (const auto& pair : pairs) {
    // Dropping the earlier pair first leaves one entry for the name, with the later value.
    std::erase_if(env, [&](const auto& earlier) { return earlier.first == pair.first; });
    env.push_back(pair);
  }
  return env;
}

std::variant<ToolRun, std::string> run(const ToolSpec& spec, const agents::job::StopReceiver& stop,
                                       const agents::job::Sink& sink) {
  if (const auto waiting = stop.current()) return ToolRun{.stopped = waiting};
  std::error_code failed;
  if (!fs::is_directory(spec.folder, failed)) {
    return fmt::format("{} can't start: the folder {} is missing.", spec.label,
                       spec.folder.string());
  }
  process::Command command{.program = spec.program.string(),
                           .args = spec.arguments,
                           .folder = spec.folder,
                           .inherit_environment = false};
  for (const auto& [name, value] : tool_env(spec.program, spec.env))
    command.environment[name] = value;
  process::Pipe output;
  process::Pipe errors;
  const auto start = Clock::now();
  std::optional<process::Child> child;
  try {
    child.emplace(command, process::Streams{-1, output.write.get(), errors.write.get()});
  } catch (const process::Error& failure) {
    if (failure.kind() == process::Error::Kind::NotFound) {
      return fmt::format("{} is missing: {}", spec.label, spec.program.string());
    }
    return fmt::format("{} can't start: {}", spec.label, failure.what());
  }
  // The desk's own copies of the write ends must be closed, or reading would never reach the end
  // of the output.
  output.write.close();
  errors.write.close();
  const pid_t pid = child->pid();
  std::optional<StopKind> stopped;
  sink(agents::job::Started{
      agents::job::stamp(agents::job::process_start_time(pid).value_or(time::now())), pid});

  ToolRun result;
  std::deque<std::string> lines;
  Shown shown;
  std::string last_changed;
  auto last_output = Clock::now();
  const auto overall = start + to_clock(spec.overall);
  std::optional<Clock::time_point> drain;
  bool ended = false;
  bool watching_stop = true;
  Reader readers[] = {{output.read.get(), true, spec.keep_stdout}, {errors.read.get(), false, 0}};

  const auto send = [&](bool from_stdout, const std::string& raw) {
    const auto line =
        clean(unicode::lossy(text::first_bytes(incoming::report(raw), longest_line_bytes)));
    if (line.empty()) return;
    const auto bare = steady(line);
    // With `changed_only`, a spinner that redraws the same text doesn't restart the silence clock,
    // so the run can still end as Idle.
    if (spec.changed_only && bare != last_changed) {
      last_changed = std::string{bare};
      last_output = Clock::now();
    }
    // A line with the same steady form replaces the one before it, so a spinner can't push the
    // other kept lines out.
    if (!lines.empty() && steady(lines.back()) == bare) {
      lines.back() = line;
    } else {
      lines.push_back(line);
      if (lines.size() > kept_lines) lines.pop_front();
    }
    if (!stopped && std::ranges::any_of(spec.failure_marks, [&](const std::string& mark) {
          return line.starts_with(mark);
        })) {
      stopped = StopKind::ProcessFailed;
    }
    if ((!from_stdout || spec.show_stdout) && shown.fresh(line)) {
      sink(agents::job::Note{spec.label + " \u00b7 " + line});
    }
  };

  // A stop ends the reading at once; then the tool and whatever it left are ended by the one rule
  // as the child is dropped.
  while (!stopped) {
    const bool output_open = readers[0].open || readers[1].open;
    if (ended && !output_open) break;
    const auto now = Clock::now();
    if (!ended) {
      if (const auto code = child->wait_for(0ms)) {
        ended = true;
        // A negative status is left out, and failure_head then speaks of a signal.
        if (*code >= 0) result.code = *code;
        drain = now + 5s;
      }
    }
    // Later tests overwrite earlier ones: when several hold in one pass, the stop signal wins over
    // Timeout, and Timeout over Idle.
    if (!ended && now - last_output >= to_clock(spec.silence)) stopped = StopKind::Idle;
    if (!ended && now >= overall) stopped = StopKind::Timeout;
    if (!ended && watching_stop) {
      if (const auto kind = stop.current()) {
        stopped = kind;
      } else if (!stop.sender_alive()) {
        watching_stop = false;
      }
    }
    // What a helper left holding the output is not waited for beyond this.
    if (stopped || (drain && now >= *drain)) break;

    std::vector<pollfd> watched;
    for (const auto& reader : readers) {
      if (reader.open) watched.push_back({reader.fd, POLLIN, 0});
    }
    // The tool can close both streams and go on working; the sleep keeps the loop from spinning
    // meanwhile.
    if (watched.empty()) {
      std::this_thread::sleep_for(20ms);
      continue;
    }
    // Waits 50 ms at most, so the exit, the limits and the stop are looked at again even if the
    // tool is silent.
    if (::poll(watched.data(), watched.size(), 50) <= 0) continue;
    for (auto& reader : readers) {
      if (!reader.open) continue;
      const auto got = [&] {
        char chunk[chunk_bytes];
        pollfd one{reader.fd, POLLIN, 0};
        // The first poll may return for one stream alone; asking again for each keeps read from
        // blocking on the quiet one.
        if (::poll(&one, 1, 0) <= 0) return std::string{};
        const auto count = ::read(reader.fd, chunk, sizeof chunk);
        if (count <= 0) {
          reader.open = false;
          return std::string{};
        }
        return std::string(chunk, static_cast<std::size_t>(count));
      }();
      if (got.empty()) continue;
      if (!spec.changed_only) last_output = Clock::now();
      reader.take(got, [&](const std::string& line) { send(reader.from_stdout, line); });
    }
  }
  // A last line without a newline is still waiting in its reader, also after a stop.
  for (auto& reader : readers) {
    if (!reader.line.empty()) send(reader.from_stdout, reader.line);
  }
  // The tool and what it left are asked to end and given their grace; its output stays open
  // meanwhile, as it may write while it cleans up.
  child.reset();
  result.stdout_text = unicode::lossy(readers[0].raw);
  result.truncated = readers[0].truncated;
  result.lines.assign(lines.begin(), lines.end());
  // Measured after the child is dropped, so the time it took to end counts too.
  result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  result.stopped = stopped;
  return result;
}

}  // namespace reva::video::run
