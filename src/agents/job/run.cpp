/*
 * Runs one agent stage as a child process, from the checks before launch to the ledger entry that
 * records how it ended. run turns away a stage that may not start, prepares the command, opens the
 * ledger call and hands over to supervise. There one loop reads standard output and feeds its
 * lines to the runner's watcher, while separate threads write the prompt and read standard error.
 * Limits, stop requests and the watcher's own requests all end the agent through end_child, and
 * the watcher's finish makes the outcome.
 */
#include "agents/job/run.hpp"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>

#include "agents/cli/claude.hpp"
#include "agents/cli/cli.hpp"
#include "agents/job/processes.hpp"
#include "agents/store/ledger.hpp"
#include "base/files.hpp"
#include "base/incoming.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "base/unicode.hpp"
#include "system/processes/ending.hpp"

namespace reva::agents::job {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using enum StopKind;

constexpr std::size_t tail_bytes = 65536;
constexpr std::uint64_t rollout_tick_bytes = 8 << 20;

Clock::duration to_clock(Seconds seconds) {
  return std::chrono::duration_cast<Clock::duration>(seconds);
}

// Rounds down to whole cents: 1.239 gives 123 cents and "1.23". A cap under one cent, such as
// 0.009, or one that is not finite gives nothing, and run then does not start a Claude stage.
std::optional<std::string> budget_text(const JobSpec& spec) {
  if (!spec.usd_cap) return std::nullopt;
  const double cents = std::floor(*spec.usd_cap * 100);
  if (!std::isfinite(cents) || cents < 1) return std::nullopt;
  return fmt::format("{:.2f}", cents / 100);
}

/// Cuts standard output into lines, keeping none longer than the limit.
class Lines {
 public:
  explicit Lines(std::size_t limit) : limit_(limit) {}

  struct Item {
    std::optional<std::string> line;
    std::size_t skipped = 0;
  };

  template <class Each>
  void feed(std::string_view bytes, Each&& each) {
    for (const char c : bytes) {
      if (c == '\n') {
        each(take());
        continue;
      }
      // Counting goes on past the limit though the text is dropped, because take reports the full
      // length as skipped. With a limit of 4, "abcd" is kept, while "abcdef" gives no line and 6
      // skipped.
      ++length_;
      if (length_ <= limit_) {
        current_ += c;
      } else {
        current_.clear();
      }
    }
  }

  template <class Each>
  void end(Each&& each) {
    if (length_ > 0) each(take());
  }

 private:
  // Decides by length_, since current_ is empty both for a blank line and for one that overran.
  // Both are reset so that the next line starts afresh.
  Item take() {
    Item item = length_ > limit_ ? Item{std::nullopt, length_} : Item{std::move(current_), 0};
    current_.clear();
    length_ = 0;
    return item;
  }

  std::size_t limit_;
  std::string current_;
  std::size_t length_ = 0;
};

struct Prepared {
  process::Command command;
  std::string prompt;
  fs::path last_message;
  Environment environment;
  std::optional<fs::path> codex_home;
};

// Runs before the ledger call is opened, so a throw from here leaves no call to close. Codex finds
// its instructions in AGENTS.md and gets a prompt that points there; Claude gets the bare prompt.
Prepared prepare(const RunSettings& settings, const std::string& executable, const JobSpec& spec,
                 const std::string& budget, const std::string& call_id) {
  const auto hidden = spec.folder / ".vellacord";
  std::error_code failed;
  fs::create_directories(hidden, failed);
  if (failed) throw GenError::io(failed.message());
  Prepared prepared{.last_message = hidden / (call_id + ".last-message.txt")};
  std::vector<std::string> args;
  if (spec.runner == RunnerId::CodexCli) {
    const auto instructions = spec.folder / "AGENTS.md";
    if (stage_file_of(spec.stage) != instructions) {
      try {
        files::copy(stage_file_of(spec.stage), instructions);
      } catch (const OsError& failure) {
        throw GenError::io(failure.what());
      }
    }
    args = codex_args(spec, prepared.last_message);
    prepared.prompt =
        "Your instructions for this stage are in AGENTS.md in this folder. Read it "
        "first and follow it.\n\n" +
        spec.prompt;
  } else {
    std::optional<std::string> schema;
    if (const auto* json = std::get_if<JsonStage>(&spec.stage)) schema = schema_text(json->schema);
    args = claude_args(spec, session_uuid(), budget, schema);
    prepared.prompt = spec.prompt;
  }
  prepared.environment = stage_env(executable, settings.env);
  if (spec.runner == RunnerId::CodexCli) {
    // Searched from the back so that the last CODEX_HOME wins when the settings name it twice. It
    // must be added before codex_home reads the environment.
    for (auto pair = settings.env.rbegin(); pair != settings.env.rend(); ++pair) {
      if (pair->first == "CODEX_HOME") {
        prepared.environment.push_back(*pair);
        break;
      }
    }
    prepared.codex_home = codex_home(prepared.environment);
  }
  auto command = adapters::launch(spec.runner, executable);
  command.args.insert(command.args.end(), args.begin(), args.end());
  command.folder = spec.folder;
  command.inherit_environment = false;
  for (const auto& [name, value] : prepared.environment) command.environment[name] = value;
  prepared.command = std::move(command);
  return prepared;
}

// Only the learner's stop counts as cancelled and only Quit as interrupted; other kinds, such as
// Cap, Idle and Timeout, are recorded as failed.
store::CallStatus status_of(const JobOutcome& outcome) {
  const auto* stopped = std::get_if<Stopped>(&outcome);
  if (!stopped) return store::CallStatus::Succeeded;
  if (stopped->kind == Learner) return store::CallStatus::Cancelled;
  if (stopped->kind == Quit) return store::CallStatus::Interrupted;
  return store::CallStatus::Failed;
}

const Usage& usage_of(const JobOutcome& outcome) {
  return std::visit([](const auto& kind) -> const Usage& { return kind.usage; }, outcome);
}

/// Reads standard error to its end on a thread of its own, keeping the last bytes. What is kept
/// begins at a line's start where it can, and is masked before any cut, so that no cut leaves a
/// password's end without its address.
class Tail {
 public:
  explicit Tail(Descriptor from)
      : from_(std::move(from)), reader_([this](const std::stop_token& done) { read(done); }) {}

  // Waits for the reader to finish, at most for the given patience, and otherwise returns an empty
  // text, not a partial one. A process that outlives the agent may still hold standard error open.
  std::string take(std::chrono::milliseconds patience) {
    std::unique_lock held{mutex_};
    if (!done_.wait_for(held, patience, [&] { return finished_; })) return {};
    return text::trimmed(text::last_chars(incoming::report(unicode::lossy(kept_)), tail_bytes));
  }

 private:
  void read(const std::stop_token& done) {
    char buffer[8192];
    while (!done.stop_requested()) {
      pollfd readable{from_.get(), POLLIN, 0};
      // Wakes every 50 ms so that a stop request is seen even when nothing is written; a plain
      // read could block for as long as the pipe stays open.
      if (::poll(&readable, 1, 50) == 0) continue;
      const auto got = ::read(from_.get(), buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      const std::scoped_lock held{mutex_};
      kept_.append(buffer, static_cast<std::size_t>(got));
      if (kept_.size() > 2 * tail_bytes) {
        // Masked before the cut, which may fall inside an address; an address that is still coming
        // is masked again, whole, as the rest of it comes.
        kept_ = incoming::report(kept_);
        // Masking can change the length, so it is measured again. With 140,000 bytes the search
        // for a line start begins at 74,464, which keeps at most 65,536.
        if (kept_.size() > tail_bytes) kept_.erase(0, line_start(kept_.size() - tail_bytes));
      }
    }
    const std::scoped_lock held{mutex_};
    finished_ = true;
    done_.notify_all();
  }

  /// The start of the first line at or after `at`, or of its first word where the line is long.
  std::size_t line_start(std::size_t at) const {
    const std::string_view kept{kept_};
    if (const auto line = kept.find('\n', at); line != std::string_view::npos) return line + 1;
    if (const auto word = kept.find_first_of(" \t\r", at); word != std::string_view::npos) {
      return word + 1;
    }
    return at;
  }

  Descriptor from_;
  std::mutex mutex_;
  std::condition_variable done_;
  std::string kept_;
  bool finished_ = false;
  // Must stay the last member: the thread starts in the constructor and uses the members above,
  // and on destruction it is stopped and joined before they go.
  std::jthread reader_;
};

/// The stage's answer and words as they enter the desk: cleaned of every secret it was handed,
/// before the take reads, shows or keeps them.
void cleaned(JobOutcome& outcome) {
  if (auto* done = std::get_if<Done>(&outcome)) {
    done->text = incoming::work(done->text);
    if (done->value) incoming::work(*done->value);
    if (done->late) done->late->words = incoming::report(done->late->words);
  } else {
    auto& stopped = std::get<Stopped>(outcome);
    stopped.words = incoming::report(stopped.words);
  }
}

/// Runs the agent of a call that the ledger already holds, and closes the call as it ended.
StageRun supervise(const RunSettings& settings, const JobSpec& spec, const Prepared& prepared,
                   const std::string& call_id, const fs::path& database, const StopReceiver& stop,
                   const Sink& told) {
  // What the agent says of its work, a tool's name or a retry's words, is shown as it comes.
  const Sink sink = [&told](const JobEvent& event) {
    if (const auto* note = std::get_if<Note>(&event))
      return told(Note{incoming::report(note->text)});
    told(event);
  };
  process::Pipe input;
  process::Pipe output;
  process::Pipe errors;
  const auto spawned = Clock::now();
  std::optional<process::Child> child;
  try {
    child.emplace(prepared.command,
                  process::Streams{input.read.get(), output.write.get(), errors.write.get()});
  } catch (const process::Error& failure) {
    const bool missing = failure.kind() == process::Error::Kind::NotFound;
    throw missing ? GenError::binary_not_found() : GenError::io(failure.what());
  }
  // The parent must drop its copies of the child's ends. While it held a write end, reading output
  // or errors would never reach end of file.
  input.read.close();
  output.write.close();
  errors.write.close();
  const pid_t pgid = child->pid();
  const auto started_at = process_start_time(pgid).value_or(time::now());
  sink(Started{stamp(started_at), pgid});

  // The writer gives up when the run ends, even if nothing ever reads the prompt.
  ::fcntl(input.write.get(), F_SETFL, O_NONBLOCK);
  // Has its own thread because a long prompt can fill the pipe and block, while the agent may
  // itself be blocked on output that no one reads. Closing the pipe tells the agent that the
  // prompt is complete.
  std::jthread writer{[&input, prompt = prepared.prompt](const std::stop_token& done) {
    std::string_view left = prompt;
    while (!left.empty() && !done.stop_requested()) {
      const auto wrote = ::write(input.write.get(), left.data(), left.size());
      if (wrote < 0 && errno == EAGAIN) {
        pollfd writable{input.write.get(), POLLOUT, 0};
        ::poll(&writable, 1, 50);
        continue;
      }
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) break;
      left.remove_prefix(static_cast<std::size_t>(wrote));
    }
    input.write.close();
  }};
  Tail tail{std::move(errors.read)};

  Watch watch = spec.runner == RunnerId::CodexCli ? Watch{CodexWatch{}} : Watch{ClaudeWatch{}};
  if (auto* codex = std::get_if<CodexWatch>(&watch)) {
    codex->started = started_at;
    codex->rollout.codex_home = prepared.codex_home;
  }
  const auto overall = spawned + to_clock(spec.overall);
  auto next_tick = Clock::now() + settings.tick;
  auto last_bytes = Clock::now();
  // When to stop waiting for more output: five seconds after the answer or the agent's exit,
  // whichever comes first. An answer at 8 s and an exit at 10 s give 13 s, not 15.
  std::optional<Clock::time_point> drain;
  std::optional<int> exit_status;
  bool signalled_at_end = false;
  std::optional<StopKind> late_kind;
  std::optional<std::string> read_error;
  bool watching_stop = true;
  bool answer_noted = false;
  Lines lines{settings.line_limit};
  const auto label_of_runner = label(spec.runner);
  // The first stop wins. The agent and what it left are ended by the desk's one rule, asked first
  // and given their grace, while its output is still read; a hard stop kills at once.
  std::optional<StopRequest> pending;
  bool signalled = false;
  std::optional<Clock::time_point> ended_at;
  bool output_open = true;
  std::string buffer(65536, '\0');
  // Declared ahead of its body because end_child calls it, while the lines it reads can lead back
  // to end_child through handle and carry_out.
  std::function<void(int)> read_output;
  const auto end_child = [&](bool at_once) {
    if (ended_at) return;
    ended_at = Clock::now();
    signalled = true;
    if (at_once) child->signal_group(SIGKILL);
    // The wait handed over keeps draining output, since an agent blocked on a full pipe could not
    // finish within its grace. Once output is closed it merely pauses.
    child->end([&](int ms) { output_open ? read_output(ms) : process::pause_for(ms); });
  };
  const auto carry_out = [&](std::optional<StopRequest> request) {
    if (!request || pending) return;
    const bool hard = request->hard;
    pending = std::move(*request);
    end_child(hard);
  };
  const auto handle = [&](Lines::Item item) {
    // Rounds up to whole MiB, so 1,500,000 skipped bytes are shown as 2.
    if (!item.line) {
      sink(Note{fmt::format("{} · skipped an output line of {} MiB", label_of_runner,
                            (item.skipped + (1 << 20) - 1) >> 20)});
      return;
    }
    // Asked before the line is handled, since this line may be the answer. Later lines still reach
    // the watcher, but the stops they request are ignored.
    const bool before = answered(watch);
    auto request = watch_line(watch, *item.line, spec, sink);
    if (!before) carry_out(std::move(request));
    if (!before && answered(watch) && !answer_noted) {
      answer_noted = true;
      sink(Note{label_of_runner + " · answer in"});
      const auto soon = Clock::now() + 5s;
      drain = drain ? std::min(*drain, soon) : soon;
    }
  };
  // Does at most one read, so that callers get back to their checks. End of file and errors both
  // clear output_open; an error also fills read_error, after which the agent is ended.
  read_output = [&](int patience_ms) {
    pollfd watched{output.read.get(), POLLIN, 0};
    const int ready = ::poll(&watched, 1, patience_ms);
    if (ready <= 0) return;
    const auto got = ::read(output.read.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) return;
    if (got < 0) read_error = std::strerror(errno);
    if (got <= 0) {
      output_open = false;
      return;
    }
    // Part of a line counts as a sign of life too, so one very long line does not trip the silence
    // limit.
    last_bytes = Clock::now();
    lines.feed(std::string_view{buffer}.substr(0, static_cast<std::size_t>(got)), handle);
  };

  // Each turn checks limits, meter, stop and exit, then waits up to 50 ms for output, so a silent
  // agent does not hold up the checks.
  while (output_open && !read_error) {
    const auto now = Clock::now();
    const bool quiet = !pending && !answered(watch);
    // Once all of it has ended, what still holds the output is no one's to wait for.
    if (ended_at && now >= *ended_at + 2s) break;
    // Silence is tested first, so when both limits are due in the same turn the stop is Idle.
    if (quiet && now - last_bytes >= to_clock(spec.silence)) {
      carry_out(StopRequest{words(Idle, spec), false, Idle});
    } else if (quiet && now >= overall) {
      carry_out(StopRequest{words(Timeout, spec), false, Timeout});
    }
    if (quiet && spec.runner == RunnerId::CodexCli && now >= next_tick) {
      next_tick = now + settings.tick;
      auto& codex = std::get<CodexWatch>(watch);
      if (codex.rollout.read(codex.thread_id, codex.started, rollout_tick_bytes)) {
        carry_out(codex.meter(spec, sink));
      }
    }
    if (watching_stop && !pending && !late_kind) {
      if (const auto kind = stop.current()) {
        // Once the answer is in, a stop no longer becomes pending: the agent is ended all the
        // same, and finish gets the kind as late_kind.
        if (answered(watch)) {
          late_kind = kind;
          end_child(false);
        } else {
          carry_out(StopRequest{words(*kind, spec), false, *kind});
        }
      } else if (!stop.sender_alive()) {
        watching_stop = false;
      }
    }
    if (!exit_status) {
      if (const auto ended = child->wait_for(0ms)) {
        exit_status = *ended;
        // Fixed when the exit is first seen. If the agent exits by itself and the drain later ends
        // what it left behind, signalled turns true but this stays false.
        signalled_at_end = signalled;
        const auto soon = Clock::now() + 5s;
        drain = drain ? std::min(*drain, soon) : soon;
      }
    }
    // The agent may be gone while a process it started holds the output open. After an exit at 10
    // s with no answer, the ending starts at about 15 s and the loop gives up some two seconds
    // later.
    if (drain && now >= *drain) end_child(false);
    if (output_open) read_output(50);
  }
  if (read_error) end_child(false);
  // The last line may lack its newline and still be the answer, so it is handled before answered
  // is asked below.
  lines.end(handle);
  output.read.close();

  // Output can close before the exit is seen. An agent that has answered gets five seconds to
  // leave by itself, another the stage's grace; one already being ended gets no further wait.
  if (!exit_status) {
    const auto patience = answered(watch)
                              ? 5000ms
                              : std::chrono::duration_cast<std::chrono::milliseconds>(spec.grace);
    if (!ended_at) exit_status = child->wait_for(patience);
    if (exit_status) {
      signalled_at_end = signalled;
    } else {
      end_child(false);
      exit_status = child->wait_for(0ms);
      signalled_at_end = signalled;
    }
  }
  writer.request_stop();
  Ending ending{.stderr_tail = tail.take(2s),
                .stop = pending,
                .read_error = read_error,
                .exit_code = exit_status.value_or(-1),
                .signalled = signalled_at_end,
                .late_kind = late_kind};
  auto [model, outcome] = std::visit(
      [&](auto& watcher) {
        if constexpr (std::is_same_v<std::decay_t<decltype(watcher)>, CodexWatch>) {
          return std::move(watcher).finish(spec, ending, prepared.last_message, sink);
        } else {
          return std::move(watcher).finish(spec, ending);
        }
      },
      watch);
  cleaned(outcome);
  const auto elapsed = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - spawned).count());
  // The outcome moves into result here, so the ledger fields below must read it from there.
  StageRun result{
      .outcome = std::move(outcome), .model = model, .call_id = call_id, .elapsed_ms = elapsed};
  const auto* stopped = std::get_if<Stopped>(&result.outcome);
  try {
    store::finish_as(
        database, call_id,
        {.status = status_of(result.outcome),
         .model = model,
         .usage = usage_of(result.outcome),
         .error_kind = stopped ? std::optional{enums::name(stopped->kind)} : std::nullopt,
         .duration_ms = elapsed});
  } catch (const GenError& failure) {
    // Not thrown on, because run would then close the call as failed and the finished outcome
    // would be lost. The caller learns of it from record_error.
    log::error("video stage {} ran but its call could not be recorded: {}", call_id,
               failure.what());
    result.record_error = failure.what();
  }
  return result;
}

/// A call left running would keep the budget shut until the next start.
void close_failed(const fs::path& database, const std::string& call_id, const std::string& model,
                  const GenError& failure) {
  try {
    store::finish_as(database, call_id,
                     {.status = store::CallStatus::Failed,
                      .model = model,
                      .error_kind = std::string{failure.kind()}});
  } catch (const GenError& unsaved) {
    // Only logged, so that run still throws the failure that ended the stage and not this one.
    log::error("video stage {} failed and its call could not be recorded: {}", call_id,
               unsaved.what());
  }
}

}  // namespace

StageRun StageRun::unstarted(const JobSpec& spec, StopKind kind) {
  return {.outcome = Stopped{std::nullopt, Usage{}, words(kind, spec), kind}, .model = spec.model};
}

// Throws for a refused spec, a missing database or a missing binary, and returns an unstarted run
// when a stop is already waiting or the cap leaves nothing to spend. These exits come before the
// call is opened, so they have none to close.
StageRun run(const RunSettings& settings, const Runner& agent_runner, const JobSpec& spec,
             const StopReceiver& stop, const Sink& sink) {
  if (auto refused = check(spec)) throw *refused;
  if (!agent_runner.db) {
    throw GenError::provider_api("A video stage needs the desk's database to record its spend.");
  }
  if (const auto waiting = stop.current()) return StageRun::unstarted(spec, *waiting);
  const auto budget = budget_text(spec);
  // A Claude stage needs at least one whole cent and a Codex stage a token cap above zero; a
  // Claude usd_cap of 0.009 ends here as Cap.
  if ((spec.runner == RunnerId::ClaudeCli && !budget) ||
      (spec.runner == RunnerId::CodexCli && spec.token_cap == 0)) {
    return StageRun::unstarted(spec, Cap);
  }
  const auto executable = agent_runner.binary(spec.runner);
  if (!executable) throw GenError::binary_not_found();
  const auto call_id = new_call_id();
  auto prepared = prepare(settings, *executable, spec, budget.value_or(""), call_id);
  // Claude Code's sockets go to a folder of the stage's own, which goes with it, and not to one
  // that it would leave in the shared temporary folder or the learner's runtime folder; and it
  // keeps no telemetry in the learner's home, as for a lesson.
  std::optional<adapters::ClaudeSockets> sockets;
  if (spec.runner == RunnerId::ClaudeCli) {
    sockets.emplace(agent_runner.scratch, call_id);
    for (auto& [name, value] : adapters::claude_environment(sockets->path())) {
      prepared.command.environment[name] = std::move(value);
    }
  }
  const auto& database = *agent_runner.db;
  // Opened before the agent starts, so that its spend has a call to go to. From here supervise
  // closes it on return, and the handlers below on an exception.
  store::begin(database, call_id, call_request(spec), std::nullopt);
  try {
    return supervise(settings, spec, prepared, call_id, database, stop, sink);
  } catch (const GenError& failure) {
    close_failed(database, call_id, spec.model, failure);
    throw;
  } catch (const std::exception& failure) {
    // Other exceptions are turned into GenError, which gives the ledger an error kind and callers
    // one type to catch.
    const auto error = GenError::io(failure.what());
    close_failed(database, call_id, spec.model, error);
    throw error;
  }
}

}  // namespace reva::agents::job
