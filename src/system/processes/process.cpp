/*
 * Runs one child on the calling thread, feeding its input and gathering both outputs in one `poll`
 * loop until the pipes close or the linger is over, then waits for its exit. A stop request closes
 * the write end of a fourth pipe, which wakes the `poll`. Limit and stop are both checked in
 * `time_left`, which throws, so each wait must take its length from there.
 */
#include "system/processes/process.hpp"

#include <algorithm>
#include <array>
#include <cerrno>

#include <fcntl.h>
#include <poll.h>

#include "base/error.hpp"
#include "base/unicode.hpp"
#include "system/tasks.hpp"

namespace reva::process {
namespace {

using namespace std::chrono;

void throw_unless_transient(int number) {
  if (number != EINTR && number != EAGAIN) throw Error(Error::Kind::Io, OsError(number).what());
}

/// Moves input and both outputs together, so that a full pipe can never block the other two.
class Run {
 public:
  Run(const Command& command, const RunOptions& options)
      : options_(options),
        child_(command,
               {options.input ? input_.read.get() : -1, output_.write.get(), errors_.write.get()}) {
    // The child has its own copies by now. A write end kept open here would stop the outputs from
    // ever coming to their end.
    input_.read.close();
    output_.write.close();
    errors_.write.close();
    if (options.input) unsent_ = *options.input;
    if (unsent_.empty()) input_.write.close();
    // `poll` promises room for some bytes, not for all that is unsent. A blocking write of the
    // rest could stall while the child waits for its output to be read.
    if (input_.write) ::fcntl(input_.write.get(), F_SETFL, O_NONBLOCK);
  }

  Captured finish() {
    const std::stop_callback wake{options_.stop, [this] { stop_.write.close(); }};
    if (options_.on_start) options_.on_start();
    while ((input_.write || output_.read || errors_.read) && !lingered()) pump();
    for (;;) {
      if (const auto status = child_.wait_for(std::min(time_left(), 50ms))) {
        captured_.status = *status;
        return std::move(captured_);
      }
    }
  }

 private:
  /// Throws when there is none left, or the caller has stopped the run.
  milliseconds time_left() const {
    throw_if_stopped(options_.stop);
    // Elapsed time is rounded down, so 29,999.6 ms of a 30 s limit still leaves 1 ms, not 0.
    const auto left = options_.limit - floor<milliseconds>(steady_clock::now() - started_);
    if (left > 0ms) return left;
    throw Error(Error::Kind::TimedOut,
                fmt::format("timed out after {}s", duration<double>{options_.limit}.count()));
  }

  /// Whether the child has ended long enough ago that what still holds its output open is left.
  bool lingered() {
    if (!options_.linger) return false;
    // Set once, when the end is first seen, so the linger counts from then.
    if (!ended_at_ && child_.wait_for(0ms)) ended_at_ = steady_clock::now();
    return ended_at_ && steady_clock::now() - *ended_at_ >= *options_.linger;
  }

  void pump() {
    std::array<pollfd, 4> watched{{{input_.write.get(), POLLOUT, 0},
                                   {output_.read.get(), POLLIN, 0},
                                   {errors_.read.get(), POLLIN, 0},
                                   {stop_.read.get(), POLLIN, 0}}};
    // With a linger, the child's end is looked for between reads.
    const auto patience = std::min<milliseconds>(time_left(), options_.linger ? 50ms : 1h);
    // The wait is at least 1 ms, as `time_left` throws at zero, and at most an hour, which fits an
    // `int`.
    if (::poll(watched.data(), watched.size(), static_cast<int>(patience.count())) < 0) {
      return throw_unless_transient(errno);
    }
    // Any event counts, as a hang-up can come without `POLLIN`; the read then finds the end and
    // closes the pipe. The stop pipe needs no branch, since the next `time_left` throws.
    if (watched[0].revents != 0) send();
    if (watched[1].revents != 0) receive(output_.read, captured_.output), report_lines();
    if (watched[2].revents != 0) receive(errors_.read, captured_.errors);
  }

  void send() {
    const auto count = ::write(input_.write.get(), unsent_.data(), unsent_.size());
    // `EPIPE` means that the child closed its input early, which is no failure: the rest is
    // dropped.
    if (count < 0 && errno != EPIPE) return throw_unless_transient(errno);
    unsent_.remove_prefix(count < 0 ? unsent_.size() : count);
    if (unsent_.empty()) input_.write.close();
  }

  void receive(Descriptor& source, std::string& stream) const {
    std::array<char, 8192> chunk;
    const auto count = ::read(source.get(), chunk.data(), chunk.size());
    if (count < 0) return throw_unless_transient(errno);
    if (count == 0) return source.close();
    if (stream.size() + count > options_.max_stream_bytes) {
      throw Error(Error::Kind::TooMuchOutput,
                  fmt::format("output exceeded {} bytes", options_.max_stream_bytes));
    }
    stream.append(chunk.data(), count);
  }

  // Resumes where the last scan ended. After "ab\ncd" it has reported "ab" and stands at 5 with
  // the line start at 3; "e\n" then completes "cde". A last line without a newline is not
  // reported.
  void report_lines() {
    if (!options_.on_line) return;
    const std::string_view output = captured_.output;
    for (; scanned_ < output.size(); ++scanned_) {
      if (output[scanned_] != '\n') continue;
      options_.on_line(unicode::lossy(output.substr(line_start_, scanned_ - line_start_)));
      line_start_ = scanned_ + 1;
    }
  }

  const RunOptions& options_;
  const steady_clock::time_point started_ = steady_clock::now();
  // Declared before `child_`, whose construction takes their ends.
  Pipe input_, output_, errors_, stop_;
  Child child_;
  std::string_view unsent_;
  Captured captured_;
  std::size_t scanned_ = 0;
  std::size_t line_start_ = 0;
  std::optional<steady_clock::time_point> ended_at_;
};

}  // namespace

Captured run(const Command& command, const RunOptions& options) {
  throw_if_stopped(options.stop);
  return Run{command, options}.finish();
}

}  // namespace reva::process
