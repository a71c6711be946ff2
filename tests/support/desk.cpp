/*
 * Runs the desk program as a child process and exchanges lines of JSON with it over two pipes.
 * Calls go out with rising ids; what comes back is sorted by `receive` into answers, kept by id,
 * and events, kept by name, so a test may ask for them in another order than they came. The pipe
 * is read only while a method waits for a message, so `answered` and `take_events` see just what
 * earlier waits brought in. After a start, `quit` or `kill` has to end the child before the next
 * one.
 */
#include "support/desk.hpp"

#include <array>
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <fmt/core.h>
#include <gtest/gtest.h>
#include <poll.h>

#include "base/error.hpp"
#include "base/text.hpp"
#include "platform/folders.hpp"
#include "support/sandbox.hpp"
#include "system/processes/ending.hpp"

namespace reva::test {
namespace {

// Bounds one wait: a silence of the desk, the wait for a named event, or the wait for the process
// to end.
constexpr std::chrono::milliseconds patience = std::chrono::minutes{2};

/// This test program's record of the commands and events that its desks reach.
std::string reached_file() {
  // The process id keeps test programs that run side by side in separate files, while all desks of
  // one program share a file.
  const fs::path folder = build_folder() / "reached";
  files::make_folders(folder);
  return folder / fmt::format("{}.txt", ::getpid());
}

}  // namespace

Desk::Desk(std::vector<std::string> flags) : Desk(std::move(flags), {}) {}

// An empty `program` picks the build's own, and an empty `log` leaves the desk's error output on
// that of the test.
Desk::Desk(std::vector<std::string> flags, fs::path program, fs::path log)
    : flags_(std::move(flags)),
      program_(program.empty() ? build_folder() / "vellacord-headless" : std::move(program)),
      log_(std::move(log)) {
  start();
}

Desk::~Desk() {
  // Empty once a test has called `quit` or `kill` itself, so the exit code is checked here only
  // for a desk that is still held.
  if (child_) {
    EXPECT_EQ(quit(), 0) << "the desk did not quit cleanly";
  }
}

Json Desk::call(std::string_view command, const Json& args) { return reply(send(command, args)); }

std::string Desk::rejection(std::string_view command, const Json& args) {
  return error_of([&] { call(command, args); });
}

std::uint64_t Desk::send(std::string_view command, const Json& args) {
  // In the order of the interface's own calls, which name their command before their arguments.
  write_line(fmt::format(R"({{"id":{},"command":{},"args":{}}})", ++last_id_, json::write(command),
                         json::write(args)));
  return last_id_;
}

std::uint64_t Desk::send_arguments_first(std::string_view command, const Json& args) {
  write_line(fmt::format(R"({{"args":{},"id":{},"command":{}}})", json::write(args), ++last_id_,
                         json::write(command)));
  return last_id_;
}

Json Desk::reply(std::uint64_t id) {
  // Answers to other calls are kept on the way. With 4 and 5 sent and 5 answered first, `reply(4)`
  // stores 5 and reads on, and `reply(5)` then returns without reading.
  while (!answers_.contains(id)) {
    if (auto answer = receive()) answers_[json::uint_at(*answer, "/id").value()] = *answer;
  }
  // Extracting removes the entry, so an answer can be collected once. A second `reply` with the
  // same id would wait for a message that does not come.
  const Json answer = std::move(answers_.extract(id).mapped());
  if (const auto error = json::text_at(answer, "/error")) throw Refusal(*error);
  return answer.at("ok");
}

// Takes the next answer whatever its id, since the line may hold none. Replies to earlier calls
// must have been collected, or one of them could be returned here instead.
Json Desk::exchange(std::string_view line) {
  write_line(line);
  for (;;) {
    if (auto answer = receive()) return *answer;
  }
}

Json Desk::next_event(std::string_view name) {
  // The reference stays valid while `receive` adds events of other names, because a std::map does
  // not move its elements.
  auto& waiting = events_[std::string{name}];
  // Ticks and other events keep the desk from falling silent, so the wait needs its own end.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  std::map<std::string, std::size_t, std::less<>> before;
  // Notes what already lay waiting, so that a failure lists only what came during this wait. A
  // name first seen later has no entry and counts from 0.
  for (const auto& [event, payloads] : events_) before[event] = payloads.size();
  std::size_t answers = 0;
  while (waiting.empty()) {
    if (std::chrono::steady_clock::now() > deadline) {
      std::vector<std::string> instead;
      for (const auto& [event, payloads] : events_) {
        if (const auto came = payloads.size() - before[event]; came > 0) {
          instead.push_back(fmt::format("{} × {}", came, event));
        }
      }
      if (answers > 0) instead.push_back(fmt::format("{} × answer", answers));
      throw std::runtime_error(
          fmt::format("no {} event came in {} s; instead: {}", name, patience.count() / 1000,
                      instead.empty() ? "nothing" : text::join(instead, ", ")));
    }
    if (auto answer = receive()) {
      answers_[json::uint_at(*answer, "/id").value()] = *answer;
      ++answers;
    }
  }
  Json payload = std::move(waiting.front());
  waiting.erase(waiting.begin());
  return payload;
}

std::vector<Json> Desk::take_events(std::string_view name) {
  return std::exchange(events_[std::string{name}], {});
}

int Desk::quit() {
  // The end of its input tells the desk to quit. With the output closed as well, a desk that still
  // writes gets an error instead of blocking on a full pipe.
  input_.close();
  output_.close();
  // A desk that is still running after the wait gives -1, which no caller can take for a clean
  // exit.
  const int status = child_->wait_for(patience).value_or(-1);
  let_go();
  return status;
}

void Desk::kill() {
  const pid_t desk = child_->pid();
  child_->signal_group(SIGKILL);
  // Its minder dies with it, so the desk's own end is awaited: killed in the middle of a write, it
  // may still finish it, and what it leaves is read once it has.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!process::has_ended(desk) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds{1});
  }
  let_go();
}

void Desk::let_go() {
  // Nothing minds a desk that the learner's session starts, so what it leaves, its helpers and
  // what it opened for the learner, is theirs: the test's own minder lets it be.
  child_->release();
  child_.reset();
}

void Desk::restart() {
  if (child_) {
    EXPECT_EQ(quit(), 0) << "the desk did not quit cleanly";
  }
  start();
}

fs::path Desk::data_folder() { return platform::data_folder(); }
fs::path Desk::database_file() { return data_folder() / "vellacord.db"; }

void Desk::start() {
  process::Pipe input, output;
  process::Command command{program_, flags_};
  command.environment["VELLACORD_REACHED"] = reached_file();
  // Opened for appending, so a restarted desk adds to the log of the run before it.
  const Descriptor log{
      log_.empty() ? -1 : ::open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600)};
  if (!log_.empty() && log.get() < 0) throw std::runtime_error("the desk's log cannot be opened");
  child_.emplace(command, process::Streams{input.read.get(), output.write.get(),
                                           log_.empty() ? STDERR_FILENO : log.get()});
  input_ = std::move(input.write);
  output_ = std::move(output.read);
  // Must be closed before the first read: while this process holds a writing end, `read` would not
  // report the end of the output when the desk dies.
  output.write.close();
  // Half a line or an event from the last run must not be taken for the new one's. `last_id_` runs
  // on, so new calls do not collide with answers still kept.
  unread_.clear();
  events_.clear();
  while (!receive()) continue;
}

void Desk::write_line(std::string_view line) {
  const auto whole = std::string{line} + '\n';
  for (std::string_view rest = whole; !rest.empty();) {
    // A pipe may take only part of a long line, so the remainder is offered again until none is
    // left.
    const auto count = ::write(input_.get(), rest.data(), rest.size());
    if (count < 0) throw std::runtime_error("the desk no longer reads its input");
    rest.remove_prefix(count);
  }
}

Json Desk::read_message() {
  std::size_t end = unread_.find('\n');
  while (end == std::string::npos) {
    pollfd watched{output_.get(), POLLIN, 0};
    // The wait begins anew with each chunk, so a long message may take longer in all as long as it
    // keeps coming.
    if (::poll(&watched, 1, patience.count()) <= 0) throw std::runtime_error("the desk is silent");
    std::array<char, 65536> chunk;
    const auto count = ::read(output_.get(), chunk.data(), chunk.size());
    if (count <= 0) throw std::runtime_error("the desk has ended");
    // Only the new bytes are searched: with 10 kept and 5 read, the search starts at 15 - 5 = 10.
    end = unread_.append(chunk.data(), count).find('\n', unread_.size() - count);
  }
  Json message = json::parse(std::string_view{unread_}.substr(0, end));
  // One read may bring several lines; those after this one stay for the next call, which then need
  // not poll.
  unread_.erase(0, end + 1);
  return message;
}

std::optional<Json> Desk::receive() {
  Json message = read_message();
  const auto event = json::text_at(message, "/event");
  if (!event) return std::optional<Json>{std::in_place, std::move(message)};
  events_[*event].push_back(message["payload"]);
  return std::nullopt;
}

}  // namespace reva::test
