/*
 * Follows a Codex run through two sources: its event stream, read by `CodexWatch::line`, and the
 * session's rollout file, read piece by piece by `Rollout::read`. The stream gives the thread id,
 * without which the file can't be found. Both count the same tokens, so `count` takes the larger
 * figure, and `meter` reports it and compares it with the cap. At the end `finish` reads the rest
 * of the file, settles the usage and decides between an answer, a late stop and a failure.
 */
#include <cerrno>
#include <set>

#include <fmt/format.h>
#include <unistd.h>

#include "agents/cli/codex.hpp"
#include "agents/job/watch.hpp"
#include "base/files.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "base/unicode.hpp"

namespace reva::agents::job {
namespace {

using enum StopKind;

constexpr std::size_t piece_bytes = 65536;
// A longer line is dropped whole, which bounds the memory that an unfinished line can take.
constexpr std::size_t longest_line_bytes = 1 << 20;

std::uint64_t count_at(const Json& value, std::string_view path) {
  return json::uint_at(value, path).value_or(0);
}

// The id becomes part of a file name to look for, so only letters, digits and hyphens are let
// through, 64 at most.
bool valid_thread(const std::string& id) {
  return !id.empty() && id.size() <= 64 &&
         std::ranges::all_of(id, [](char c) { return ascii::is_alnum(c) || c == '-'; });
}

// Month and day are padded to two digits, as in the folders' names: month 3 becomes "03".
std::string day_folder(std::chrono::sys_days day) {
  const std::chrono::year_month_day date{day};
  return fmt::format("{:04}/{:02}/{:02}", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
}

// Looks in the folders of the start day and of today, each by UTC and by local time, as a run may
// cross midnight and the two clocks may differ on the date. The set drops equal days, so between
// one and four folders are searched.
std::optional<fs::path> find_rollout(const fs::path& home, const std::string& thread,
                                     Instant started) {
  const auto ending = "-" + thread + ".jsonl";
  std::set<std::chrono::sys_days> days;
  const auto zone = time::Zone::system();
  for (const auto instant : {started, time::now()}) {
    days.insert(std::chrono::floor<std::chrono::days>(instant));
    days.insert(time::date_of(std::chrono::floor<std::chrono::seconds>(zone.to_local(instant))));
  }
  for (const auto day : days) {
    const auto folder = home / "sessions" / day_folder(day);
    for (const auto& name : files::names_in(folder)) {
      if (unicode::is_valid(name) && name.starts_with("rollout-") && name.ends_with(ending)) {
        return folder / name;
      }
    }
  }
  return std::nullopt;
}

// A cheap look for names in the raw text that spares parsing most other lines. It may let through
// a line that only quotes such a name, so `take` checks the parsed type again. An event that
// `take` is to handle needs its name here too.
bool worth_parsing(std::string_view line) {
  for (const auto* name : {"\"token_count\"", "\"reasoning\"", "\"turn_aborted\"",
                           "\"function_call\"", "\"custom_tool_call\"", "\"role\":\"assistant\""}) {
    if (line.contains(name)) return true;
  }
  return false;
}

std::uint64_t chars_at(const Json& value, std::string_view path) {
  return json::text_at(value, path)
      .transform([](const std::string& text) {
        return static_cast<std::uint64_t>(text::char_count(text));
      })
      .value_or(0);
}

}  // namespace

void Rollout::take(std::string_view line) {
  if (line.size() < 11 || !worth_parsing(line)) return;
  const auto entry = json::try_parse(line);
  if (!entry) return;
  const auto type = json::text_at(*entry, "/type").value_or("");
  const auto& payload = json::at(*entry, "/payload");
  const auto kind = json::text_at(payload, "/type").value_or("");
  if (type == "event_msg" && kind == "token_count") {
    const auto& total = json::at(payload, "/info/total_token_usage");
    if (total.is_object()) {
      const Totals now{count_at(total, "/input_tokens"), count_at(total, "/cached_input_tokens"),
                       count_at(total, "/output_tokens")};
      // New totals already include the text gathered since the last ones, so the estimate starts
      // afresh. Repeated equal totals leave it alone.
      if (totals != now) turn_chars.reset();
      totals = now;
    }
    // The size of the latest request, which `count` uses as a guess at the input of the one under
    // way.
    last_request = count_at(payload, "/info/last_token_usage/input_tokens") +
                   count_at(payload, "/info/last_token_usage/output_tokens");
    if (json::at(payload, "/rate_limits").is_object())
      rate_limits = json::at(payload, "/rate_limits");
  } else if (type == "event_msg" && kind == "turn_aborted") {
    aborted = true;
  } else if (type == "response_item") {
    std::uint64_t chars = 0;
    if (kind == "message" && json::text_at(payload, "/role") == "assistant") {
      for (const auto& part : json::items_at(payload, "/content")) chars += chars_at(part, "/text");
    } else if (kind == "function_call") {
      chars = chars_at(payload, "/arguments");
    } else if (kind == "custom_tool_call") {
      chars = chars_at(payload, "/input");
    } else if (kind != "reasoning") {
      // Other items are not the model's writing and must not mark a request as under way.
      return;
    }
    // Reasoning adds no characters but still sets the value, which tells `count` that a request
    // has begun.
    turn_chars = turn_chars.value_or(0) + chars;
  }
}

// Reads on from where the last call ended and tells whether totals, estimate, abort mark or rate
// limits changed. A file not yet found or not readable gives false, and the next call tries again.
bool Rollout::read(const std::optional<std::string>& thread_id, Instant started,
                   std::optional<std::uint64_t> limit) {
  if (!path) {
    if (!codex_home || !thread_id || !valid_thread(*thread_id)) return false;
    path = find_rollout(*codex_home, *thread_id, started);
    if (!path) return false;
  }
  Descriptor file;
  try {
    file = files::open_to_read(*path);
  } catch (const OsError&) {
    return false;
  }
  // These are copies, so the comparison at the end is with the state before this read.
  const auto before = std::make_tuple(totals, turn_chars, aborted, rate_limits);
  std::string piece(piece_bytes, '\0');
  std::uint64_t taken = 0;
  // The limit is checked between pieces, so a call may pass it by less than one piece.
  while (!limit || taken < *limit) {
    const auto count = ::pread(file.get(), piece.data(), piece.size(), static_cast<off_t>(offset));
    // A read interrupted by a signal is repeated from the same offset.
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    const auto got = static_cast<std::size_t>(count);
    offset += got;
    taken += got;
    for (std::size_t at = 0; at < got; ++at) {
      const char c = piece[at];
      if (c == '\n') {
        // The rest of an overlong line is skipped up to its newline, and the next line is taken
        // normally. A line without its newline yet stays in `carry` for the next call.
        if (!overlong) take(carry);
        carry.clear();
        overlong = false;
      } else if (!overlong) {
        carry += c;
        if (carry.size() > longest_line_bytes) {
          carry.clear();
          overlong = true;
        }
      }
    }
    // A short piece means the end of the file for now.
    if (got < piece.size()) break;
  }
  return before != std::make_tuple(totals, turn_chars, aborted, rate_limits);
}

// Unknown until the file has given totals. With totals of 1,000 and 200, a last request of 500 and
// 10 characters since, it gives 1,200 + 500 + 3 = 1,703; the characters count as a quarter token
// each, rounded up.
std::optional<std::uint64_t> Rollout::count() const {
  if (!totals) return std::nullopt;
  auto tokens = totals->input + totals->output;
  if (turn_chars) tokens += last_request + (*turn_chars + 3) / 4;
  return tokens;
}

std::uint64_t CodexWatch::count() const {
  return std::max(rollout.count().value_or(0), input_ + output_);
}

std::optional<StopRequest> CodexWatch::line(const Json& event, const JobSpec& spec,
                                            const Sink& sink) {
  const auto type = json::text_at(event, "/type").value_or("");
  if (type == "error" || type == "turn.failed") {
    if (type == "turn.failed") turn_ended_ = true;
    if (auto message = adapters::codex_error(event)) error_ = std::move(message);
    // The first refusal found is kept, and later errors don't replace it.
    if (!refusal_ && error_) refusal_ = adapters::codex_refusal(*error_);
    if (error_ && adapters::codex_limit(*error_)) {
      return StopRequest{"Codex reached your plan's usage limit. " + *error_, false, UsageLimit};
    }
  } else if (type == "turn.started") {
    ++turns_;
    sink(Note{"Codex · working"});
  } else if (type == "thread.started") {
    // A missing id becomes an empty one, which `valid_thread` turns down, so no file is searched
    // for.
    thread_id = json::text_at(event, "/thread_id").value_or("");
  } else if (type == "item.completed") {
    if (const auto kind = json::text_at(event, "/item/type")) {
      sink(Note{"Codex · " + text::replace_all(*kind, "_", " ")});
      // An error item is searched only for a refusal; it does not become the run's error.
      if (*kind == "error" && !refusal_) {
        if (const auto message = json::text_at(event, "/item/message")) {
          refusal_ = adapters::codex_refusal(*message);
        }
      }
    }
  } else if (type == "turn.completed") {
    // Each completed turn reports its own usage, so here the counts are added up.
    input_ += count_at(event, "/usage/input_tokens");
    cached_input_ += count_at(event, "/usage/cached_input_tokens");
    output_ += count_at(event, "/usage/output_tokens");
    usage_seen_ = turn_ended_ = turn_completed_ = true;
    // The turn is over: a cap it reached becomes a late stop at the end.
    meter(spec, sink);
  }
  return std::nullopt;
}

std::optional<StopRequest> CodexWatch::meter(const JobSpec& spec, const Sink& sink) {
  const auto tokens = count();
  // Nothing is reported until a source has given real counts, so that the learner doesn't see a
  // spend of 0 that is only unknown. The spend carries no cost, only tokens.
  if ((rollout.totals || usage_seen_) && last_tokens_ != tokens) {
    sink(Spend{std::nullopt, tokens, turns_});
    last_tokens_ = tokens;
  }
  if (!rollout.rate_limits.is_null()) {
    const auto summary = store::RateLimitSummary::read(rollout.rate_limits);
    // Summaries are compared in written form, and only a changed one is sent on.
    if (summary && (!last_limits_ || json::write(*last_limits_) != json::write(*summary))) {
      sink(Limits{*summary});
      last_limits_ = summary;
    }
  }
  // Overage is checked before the cap, so it gives the reason when both apply.
  if (last_limits_ && overage_in_use(*last_limits_) && !spec.extra_usage) {
    return StopRequest{words(Overage, spec), false, Overage};
  }
  if (spec.token_cap && tokens >= *spec.token_cap) return StopRequest{words(Cap, spec), false, Cap};
  return std::nullopt;
}

std::pair<std::string, JobOutcome> CodexWatch::finish(const JobSpec& spec, Ending ending,
                                                      const fs::path& last_message,
                                                      const Sink& sink) && {
  // Read without a limit, as the last totals may have been written after the last metering.
  rollout.read(thread_id, started, std::nullopt);
  if (thread_id && !rollout.path) {
    log::warn("a Codex video stage's session file was not found; only its stream is counted");
    sink(
        Note{"Codex · its session file wasn't found, so only what its stream reported is counted"});
  }
  // Set anew from the file's last limits, since `meter` may not have run after they changed.
  last_limits_ = rollout.rate_limits.is_null() ? std::nullopt
                                               : store::RateLimitSummary::read(rollout.rate_limits);
  Usage usage;
  const auto rollout_count = rollout.count();
  // All three counts come from one source, the one with more tokens, so that the cached part fits
  // its input. A request under way adds its guess in the same way as `Rollout::count`: the last
  // request to the input, the characters to the output.
  if (rollout.totals && rollout_count.value_or(0) > input_ + output_) {
    usage.input_tokens = rollout.totals->input + (rollout.turn_chars ? rollout.last_request : 0);
    usage.cached_tokens = rollout.totals->cached;
    usage.output_tokens =
        rollout.totals->output + (rollout.turn_chars ? (*rollout.turn_chars + 3) / 4 : 0);
  } else {
    usage.input_tokens = input_;
    usage.cached_tokens = cached_input_;
    usage.output_tokens = output_;
  }
  // With neither source the counts are unknown, which must not read as zero.
  if (!usage_seen_ && !rollout.totals) usage.input_tokens = usage.output_tokens = std::nullopt;
  usage.tokens_estimated = usage.input_tokens && !turn_completed_ &&
                           (rollout.turn_chars || rollout.aborted || ending.signalled);
  usage.cli_session_id = thread_id;
  if (!rollout.rate_limits.is_null()) usage.rate_limit = rollout.rate_limits;
  usage.metered = false;

  // The last read may be the first to show overage, after the chance to stop the run has gone; it
  // is still recorded as a stop.
  if (!ending.stop && !spec.extra_usage && last_limits_ && overage_in_use(*last_limits_)) {
    ending.stop = StopRequest{words(Overage, spec), false, Overage};
  }
  const auto reset =
      last_limits_ && last_limits_->status == "rejected" ? last_limits_->resets_at : std::nullopt;
  const auto resets_for = [&](StopKind kind) {
    return kind == UsageLimit || kind == Overage ? reset : std::nullopt;
  };
  std::optional<std::string> answer;
  // A blank last message counts as no answer. The file is removed after reading, whichever way the
  // run ended.
  if (const auto text = files::try_read(last_message); text && !text::is_blank(*text))
    answer = text;
  std::error_code ignored;
  fs::remove(last_message, ignored);
  // A refusal may show only in the program's error output, so that is searched when the events
  // gave none.
  auto refusal = refusal_ ? refusal_ : adapters::codex_refusal(ending.stderr_tail);
  const bool clean = answer && turn_completed_ && !refusal;
  const bool capped = spec.token_cap && usage.input_tokens && usage.output_tokens &&
                      *usage.input_tokens + *usage.output_tokens >= *spec.token_cap;
  const auto& name = spec.model;

  std::optional<LateStop> late;
  auto stop = ending.stop;
  // As with Claude Code, a limit or cap does not discard a finished answer but becomes a late
  // stop. Here that needs a completed turn and no refusal.
  if (stop && (stop->kind == UsageLimit || stop->kind == Overage || stop->kind == Cap) && clean) {
    late = LateStop{stop->kind, stop->words, resets_for(stop->kind)};
    stop.reset();
  }
  if (stop)
    return {name, Stopped{resets_for(stop->kind), std::move(usage), stop->words, stop->kind}};
  if (clean && !late) {
    // The kind that the ending noted goes first; the cap is named only when the final counts reach
    // it and nothing else did.
    if (ending.late_kind) {
      late = LateStop{*ending.late_kind, words(*ending.late_kind, spec),
                      resets_for(*ending.late_kind)};
    } else if (capped) {
      late = LateStop{Cap, words(Cap, spec), std::nullopt};
    }
  }
  // Comes before the answer is looked at, as an answer given after a refused write may rest on
  // work that was not saved.
  if (refusal) {
    return {name, Stopped{std::nullopt, std::move(usage),
                          fmt::format("Codex was refused a write ({}). A stage may only read and "
                                      "write inside its own folder.",
                                      *refusal),
                          PermissionDenied}};
  }
  const auto error_words = error_ ? std::optional{adapters::codex_ended(*error_)} : std::nullopt;
  // An end by signal is accepted like status 0, but without an answer it is still a failure,
  // explained by the last error if there was one.
  if ((ending.exit_code == 0 || ending.signalled) && !ending.read_error) {
    if (!answer) {
      return {name,
              Stopped{std::nullopt, std::move(usage),
                      error_words.value_or("Codex returned no final message."), ProviderFailed}};
    }
    std::optional<Json> value;
    if (std::holds_alternative<JsonStage>(spec.stage)) value = parse_json(*answer);
    return {name, Done{std::move(usage), std::move(late), *answer, std::move(value)}};
  }
  // Codex's own error says more than an exit status, so it is preferred.
  if (error_words)
    return {name, Stopped{std::nullopt, std::move(usage), *error_words, ProviderFailed}};
  return {name, Stopped{std::nullopt, std::move(usage), ending.words("Codex"), ProcessFailed}};
}

}  // namespace reva::agents::job
