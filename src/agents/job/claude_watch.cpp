/*
 * Follows a Claude Code run through its event stream and decides how the run ended. `watch_line`
 * parses a line and hands the event to the watcher, whose `line` keeps the start, rate-limit and
 * result events and one tally of tokens for each message id. After a change of counts, `meter`
 * reports the spend and may ask for a stop at the cap. Once the program has ended, `finish` uses
 * up the watcher, merges the final report with the tallies and returns either an answer or a stop.
 * Some helpers here, such as `overage_in_use` and `Ending::words`, serve the Codex watcher too.
 */
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "agents/cli/agent.hpp"
#include "agents/cli/claude.hpp"
#include "agents/eligibility.hpp"
#include "agents/job/watch.hpp"
#include "base/incoming.hpp"
#include "base/text.hpp"

namespace reva::agents::job {
namespace {

using enum StopKind;

std::uint64_t count_at(const Json& value, std::string_view key) {
  return json::uint_at(value, fmt::format("/{}", key)).value_or(0);
}

// Counts only ever rise. Events about one message repeat its running totals, so adding them would
// count tokens twice: 10 and then 25 must give 25, not 35.
void raise_to(std::uint64_t& field, std::uint64_t value) { field = std::max(field, value); }

// The flag between the words and the kind is what sets a hard stop apart from a soft one. Hard
// stops bring their own sentence, soft ones take the standard words for their kind.
StopRequest hard(StopKind kind, std::string words) { return {std::move(words), true, kind}; }
StopRequest soft(StopKind kind, const JobSpec& spec) {
  return {job::words(kind, spec), false, kind};
}

bool starts_with_at_least(const Json& value, std::string_view key, std::string_view prefix,
                          std::size_t length) {
  const auto text = json::text_at(value, fmt::format("/{}", key));
  return text && text->size() >= length && text->starts_with(prefix);
}

// Lists each refused tool with its path, if it has one, and names equal pairs once. Nothing is
// returned when there was no refusal, so the result also serves as a yes or no.
std::optional<std::string> denials(const Json& result) {
  std::vector<std::string> items;
  for (const auto& denial : json::items_at(result, "/permission_denials")) {
    const auto tool = json::text_at(denial, "/tool_name").value_or("a tool");
    auto path = json::text_at(denial, "/tool_input/file_path");
    if (!path) path = json::text_at(denial, "/tool_input/path");
    // Masked before the cut, which could leave a password's start without its address.
    auto item =
        path ? fmt::format("{} ({})", tool, text::first_chars(incoming::report(*path), 120)) : tool;
    if (std::ranges::find(items, item) == items.end()) items.push_back(std::move(item));
  }
  if (items.empty()) return std::nullopt;
  return text::join(items, ", ");
}

}  // namespace

// Overage counts as in use when the summary says so outright, or when the plan's own limit has
// rejected the call while overage would still let it through.
bool overage_in_use(const store::RateLimitSummary& summary) {
  return summary.using_overage ||
         (summary.status == "rejected" &&
          (summary.overage_status == "allowed" || summary.overage_status == "allowed_warning"));
}

std::string Ending::words(std::string_view label) const {
  if (read_error) return fmt::format("Vellacord couldn't read {}'s output: {}", label, *read_error);
  if (stderr_tail.empty()) return fmt::format("{} exited with status {}.", label, exit_code);
  // The program's output may name its proxy, password and all; masked before the cut, which could
  // leave a password's end without its address.
  return fmt::format("{} exited with status {}: {}", label, exit_code,
                     text::last_chars(incoming::report(stderr_tail), 1200));
}

// Takes in one usage report of a message; a field that is missing reads as 0 and changes nothing.
void Tally::raise(const Json& usage) {
  raise_to(input, count_at(usage, "input_tokens"));
  raise_to(output, count_at(usage, "output_tokens"));
  raise_to(cache_read, count_at(usage, "cache_read_input_tokens"));
  // A report without the breakdown is read only while no cache write is counted. Once the split is
  // known, a plain total put into the other field would count the same tokens twice.
  if (usage.contains("cache_creation") || (cache_write_5m == 0 && cache_write_1h == 0)) {
    const auto writes = adapters::cache_writes(usage);
    raise_to(cache_write_5m, writes.cache_write_5m_tokens);
    raise_to(cache_write_1h, writes.cache_write_1h_tokens);
  }
}

// Until the final usage arrives, the output is the larger of what was reported and what was seen:
// thinking tokens plus a quarter of the characters, rounded up. With 1 reported, 300 thinking and
// 10 characters it gives 300 + 3 = 303. After that, only the reported count holds.
std::uint64_t Tally::output_estimate() const {
  if (final_usage) return output;
  return std::max(output, thinking + (chars + 3) / 4);
}

std::uint64_t Tally::total() const {
  return input + output_estimate() + cache_read + cache_write_5m + cache_write_1h;
}

// A tally without tokens costs nothing even when its model has no known price; otherwise an
// unknown price gives no cost at all. Prices are per million tokens, and cache writes cost 1.25 or
// 2 times the input price. At an input price of 3, 10,000 input tokens and 10,000 one-hour writes
// come to 0.03 + 0.06 = 0.09.
std::optional<double> Tally::cost(std::string_view model) const {
  if (total() == 0) return 0.0;
  const auto price = rates(model);
  if (!price) return std::nullopt;
  const auto tokens = [](std::uint64_t n) { return static_cast<double>(n); };
  return (tokens(input) * price->input + tokens(output_estimate()) * price->output +
          tokens(cache_read) * price->input * price->cache_read_share +
          tokens(cache_write_5m) * price->input * 1.25 +
          tokens(cache_write_1h) * price->input * 2.0) /
         1'000'000;
}

// The first event of a message creates its tally and later ones with the same id raise it. A model
// once known stays when a later event names none.
void ClaudeWatch::tally(const std::string& id, const Json& message) {
  auto& counts = tallies_[id];
  if (const auto model = json::text_at(message, "/model")) counts.model = model;
  counts.raise(json::at(message, "/usage"));
}

// One message that can't be priced makes the whole sum unknown, since a partial sum would pass for
// the full cost. A message that names no model is priced as the one the run started on, or else as
// the one asked for.
std::optional<double> ClaudeWatch::stream_cost(const JobSpec& spec) const {
  const auto fallback = json::text_at(init_, "/model").value_or(spec.model);
  double sum = 0;
  for (const auto& [_, counts] : tallies_) {
    const auto cost = counts.cost(counts.model.value_or(fallback));
    if (!cost) return std::nullopt;
    sum += *cost;
  }
  return sum;
}

// Reports the spend only when it differs from the last one sent, but compares it with the cap at
// every call. An unknown cost never reaches the cap.
std::optional<StopRequest> ClaudeWatch::meter(const JobSpec& spec, const Sink& sink) {
  const Spend spend{stream_cost(spec),
                    [&] {
                      std::uint64_t tokens = 0;
                      for (const auto& [_, counts] : tallies_) tokens += counts.total();
                      return tokens;
                    }(),
                    static_cast<std::uint32_t>(tallies_.size())};
  if (last_spend_ != spend) {
    sink(spend);
    last_spend_ = spend;
  }
  if (spec.usd_cap && spend.cost_usd && *spend.cost_usd >= *spec.usd_cap) return soft(Cap, spec);
  return std::nullopt;
}

// Takes in one event and returns a stop request if the event calls for one. The caller has to act
// on it; the watcher itself goes on counting whatever it is given.
std::optional<StopRequest> ClaudeWatch::line(const Json& event, const JobSpec& spec,
                                             const Sink& sink) {
  const auto type = json::text_at(event, "/type").value_or("");
  const auto subtype = json::text_at(event, "/subtype").value_or("");
  if (type == "system" && subtype == "init") {
    std::optional<StopRequest> stop;
    const auto model = json::text_at(event, "/model");
    const auto provider = json::text_at(event, "/apiProvider");
    // These three checks run before any turn is paid for, and the first that applies gives the
    // reason.
    if (const auto source = eligibility::claude_key_source(event)) {
      stop = hard(ApiKeySource,
                  fmt::format("Claude Code started on an API key ({}), which would bill every "
                              "turn, so the stage was stopped before its first turn. Sign in with "
                              "your Claude subscription to make videos.",
                              *source));
    } else if (model && *model != spec.model && !model->starts_with(spec.model + "[")) {
      // A bracketed suffix on the requested model is accepted: if "m" was asked for, "m[x]" passes
      // and "m-2" is stopped.
      stop = hard(ApiKeySource, fmt::format("Claude Code started on {} rather than {}, so the "
                                            "stage was stopped before its first turn.",
                                            *model, spec.model));
    } else if (provider && *provider != "firstParty") {
      stop = hard(ApiKeySource, fmt::format("Claude Code started through {}, which Vellacord "
                                            "can't meter, so the stage was stopped before its "
                                            "first turn.",
                                            *provider));
    }
    // Kept even when a stop is asked for, because `finish` reads the session, the model and the
    // key's source from it.
    init_ = event;
    return stop;
  }
  if (type == "system" && subtype == "api_retry") {
    if (const auto news = adapters::claude_retry_news(event)) sink(Note{"Claude Code · " + *news});
    return std::nullopt;
  }
  if (type == "system" && subtype == "thinking_tokens") {
    const auto estimated = json::uint_at(event, "/estimated_tokens");
    // The event is credited to the message that started last, so before the first start there is
    // nowhere to count it.
    if (!message_id_ || !estimated) return std::nullopt;
    // Each estimate replaces the one before; it is not added to it.
    tallies_[*message_id_].thinking = *estimated;
    return meter(spec, sink);
  }
  if (type == "assistant") {
    for (const auto& element : json::items_at(event, "/message/content")) {
      const auto kind = json::text_at(element, "/type");
      if (kind == "text") sink(Note{"Claude Code · drafting"});
      if (kind == "tool_use") {
        sink(Note{"Claude Code · tool " + json::text_at(element, "/name").value_or("request")});
      }
    }
    const auto id = json::text_at(event, "/message/id");
    // The notes above are sent even for a message without an id, but its tokens can't be told from
    // another's and are left out.
    if (!id) return std::nullopt;
    tally(*id, json::at(event, "/message"));
    return meter(spec, sink);
  }
  if (type == "stream_event") {
    const auto& inner = json::at(event, "/event");
    const auto kind = json::text_at(inner, "/type").value_or("");
    if (kind == "message_start") {
      const auto id = json::text_at(inner, "/message/id");
      if (!id) return std::nullopt;
      // Later deltas are counted under this id, so it has to be set before they come.
      message_id_ = id;
      tally(*id, json::at(inner, "/message"));
      return meter(spec, sink);
    }
    if (kind == "message_delta" && message_id_) {
      auto& counts = tallies_[*message_id_];
      counts.raise(json::at(inner, "/usage"));
      // From here on the reported output replaces the estimate for this message, even if it is
      // lower.
      counts.final_usage = true;
      return meter(spec, sink);
    }
    if (kind == "content_block_delta" && message_id_) {
      const auto delta = json::text_at(inner, "/delta/type").value_or("");
      std::optional<std::string> text;
      if (delta == "text_delta") text = json::text_at(inner, "/delta/text");
      if (delta == "input_json_delta") text = json::text_at(inner, "/delta/partial_json");
      if (!text) return std::nullopt;
      auto& counts = tallies_[*message_id_];
      // Metering runs only when the count passes a multiple of 200 characters, not at every small
      // delta. Going from 190 to 205 meters, as 0 becomes 1; going on to 255 does not.
      const auto before = counts.chars / 200;
      counts.chars += text::char_count(*text);
      if (counts.chars / 200 != before) return meter(spec, sink);
    }
    return std::nullopt;
  }
  if (type == "rate_limit_event") {
    // Stored before it is read, so that the usage carries the event even if no summary can be made
    // of it.
    rate_limit_event_ = event;
    const auto summary = store::RateLimitSummary::read(event);
    if (!summary) return std::nullopt;
    std::optional<StopRequest> stop;
    if (overage_in_use(*summary)) {
      // Where extra usage is allowed, overage asks for no stop, and the plan's limit is not looked
      // at either, as the run can go on.
      if (!spec.extra_usage) stop = soft(Overage, spec);
    } else if (adapters::limit_stopped(event)) {
      stop = soft(UsageLimit, spec);
    }
    // Only a rejection by one of the plan's own windows sets the reset time; the overage window's
    // time would not say when the plan is usable again.
    if (summary->status == "rejected" && summary->window != "overage") {
      limit_resets_at_ = summary->resets_at;
    }
    sink(Limits{*summary});
    return stop;
  }
  // A later result replaces an earlier one.
  if (type == "result" || event.contains("result")) result_ = event;
  return std::nullopt;
}

// Sums the tallies into one usage. Input includes cache reads and writes, which are also given
// apart: 100 plain, 900 read and 50 written make 1,050 input tokens. One message whose estimate
// exceeds its reported output marks the whole usage as estimated.
Usage ClaudeWatch::counted(std::optional<double> cost, std::optional<std::string> session,
                           bool metered) const {
  Usage usage;
  if (!tallies_.empty()) {
    std::uint64_t input = 0;
    std::uint64_t output = 0;
    for (const auto& [_, counts] : tallies_) {
      input += counts.input + counts.cache_read + counts.cache_write_5m + counts.cache_write_1h;
      output += counts.output_estimate();
      usage.cached_tokens += counts.cache_read;
      usage.cache_write_5m_tokens += counts.cache_write_5m;
      usage.cache_write_1h_tokens += counts.cache_write_1h;
      if (counts.output_estimate() > counts.output) usage.tokens_estimated = true;
    }
    usage.input_tokens = input;
    usage.output_tokens = output;
  }
  usage.cost_usd = cost;
  usage.cli_session_id = std::move(session);
  if (!rate_limit_event_.is_null()) usage.rate_limit = rate_limit_event_;
  usage.metered = metered;
  return usage;
}

std::pair<std::string, JobOutcome> ClaudeWatch::finish(const JobSpec& spec,
                                                       const Ending& ending) && {
  // Without any tally the cost is unknown, whereas `stream_cost` would give 0 for an empty run.
  const auto cost = tallies_.empty() ? std::nullopt : stream_cost(spec);
  const auto source = json::text_at(init_, "/apiKeySource");
  const bool metered = source && !source->empty() && *source != "none";
  const auto init_session = json::text_at(init_, "/session_id");
  auto model = json::text_at(result_, "/model");
  if (!model) model = json::text_at(init_, "/model");
  const auto model_name = model.value_or(spec.model);
  // A reset time belongs only to stops that waiting can cure, so other kinds carry none.
  const auto resets_for = [&](StopKind kind) {
    return kind == UsageLimit || kind == Overage ? limit_resets_at_ : std::nullopt;
  };

  // No final report came, so the tallies are all there is to count. The ending's own stop explains
  // this if there was one; otherwise the program failed.
  if (result_.is_null()) {
    auto usage = counted(cost, init_session, metered);
    if (!ending.stop) {
      return {model_name,
              Stopped{std::nullopt, std::move(usage),
                      "Claude Code ended without its final report. " + ending.words("Claude Code"),
                      ProcessFailed}};
    }
    // Stopped before any message was counted, so the cost is known to be zero.
    if (ending.stop->kind == ApiKeySource && tallies_.empty()) usage.cost_usd = 0.0;
    return {model_name, Stopped{resets_for(ending.stop->kind), std::move(usage), ending.stop->words,
                                ending.stop->kind}};
  }

  const bool is_error = json::bool_at(result_, "/is_error").value_or(false) ||
                        starts_with_at_least(result_, "subtype", "error", 5);
  const auto answer = json::text_at(result_, "/result").value_or("");
  auto usage = adapters::claude_usage(result_, spec.prompt, answer, !is_error);
  // An aborted run's report may hold no real counts. It is known by its terminal reason, or by an
  // execution error with zero cost and an empty list of models; the stream's counts then stand in,
  // with only the session and the number of turns taken from the report.
  const bool aborted =
      starts_with_at_least(result_, "terminal_reason", "aborted", 7) ||
      (json::text_at(result_, "/subtype") == "error_during_execution" &&
       json::number_at(result_, "/total_cost_usd") == 0.0 &&
       json::at(result_, "/modelUsage").is_object() && json::at(result_, "/modelUsage").empty());
  if (aborted) {
    auto stream = counted(cost, std::nullopt, metered);
    stream.cli_session_id = usage.cli_session_id;
    stream.num_turns = usage.num_turns;
    usage = std::move(stream);
  } else {
    auto merged_cost = usage.cost_usd;
    // The higher cost wins: 0.10 reported and 0.12 streamed give 0.12. The small margin keeps
    // rounding from deciding between equal sums.
    if (!merged_cost || (cost && *cost > *merged_cost + 1e-9)) merged_cost = cost;
    const auto stream = counted(merged_cost, std::nullopt, metered);
    usage.cost_usd = merged_cost;
    // A missing count gives way to a known one, so nothing is lost when only one side has it.
    const auto larger = [](std::optional<std::uint64_t> a, std::optional<std::uint64_t> b) {
      if (!a) return b;
      if (!b) return a;
      return std::optional{std::max(*a, *b)};
    };
    usage.input_tokens = larger(usage.input_tokens, stream.input_tokens);
    if (stream.output_tokens &&
        (!usage.output_tokens || *stream.output_tokens > *usage.output_tokens)) {
      // The estimate mark is taken over only along with the stream's count, as a reported count
      // that stands is no estimate.
      usage.output_tokens = stream.output_tokens;
      usage.tokens_estimated = usage.tokens_estimated || stream.tokens_estimated;
    }
    usage.cached_tokens = std::max(usage.cached_tokens, stream.cached_tokens);
    // The two kinds of write are replaced as a pair. If one side held 1,000 as five-minute writes
    // and the other as one-hour writes, the larger of each field would add up to 2,000.
    if (stream.cache_write_5m_tokens + stream.cache_write_1h_tokens >
        usage.cache_write_5m_tokens + usage.cache_write_1h_tokens) {
      usage.cache_write_5m_tokens = stream.cache_write_5m_tokens;
      usage.cache_write_1h_tokens = stream.cache_write_1h_tokens;
    }
  }
  if (!usage.cli_session_id) usage.cli_session_id = init_session;
  usage.metered = metered;
  usage.rate_limit = rate_limit_event_.is_null() ? std::nullopt : std::optional{rate_limit_event_};
  const auto denied = denials(result_);
  const bool troubled = is_error || denied;

  std::optional<LateStop> late;
  auto stop = ending.stop;
  // A limit or cap that was reached while a good answer still came must not throw that answer
  // away, so it becomes a late stop. Other kinds, such as a timeout or the learner's own stop,
  // hold even then.
  if (stop && (stop->kind == UsageLimit || stop->kind == Overage || stop->kind == Cap) &&
      !troubled) {
    late = LateStop{stop->kind, stop->words, resets_for(stop->kind)};
    stop.reset();
  }
  if (stop) {
    // The failed report may say more exactly what happened, so its kind and words replace those of
    // the stop.
    if (stop->kind == UsageLimit && is_error) {
      auto [kind, words] = adapters::claude_failure(result_, true);
      return {model_name, Stopped{resets_for(kind), std::move(usage), std::move(words), kind}};
    }
    return {model_name, Stopped{resets_for(stop->kind), std::move(usage), stop->words, stop->kind}};
  }
  if (is_error) {
    // The last rate-limit event helps to tell a used-up plan from another failure.
    const bool limited = !rate_limit_event_.is_null() && adapters::limit_stopped(rate_limit_event_);
    auto [kind, words] = adapters::claude_failure(result_, limited);
    return {model_name, Stopped{resets_for(kind), std::move(usage), std::move(words), kind}};
  }
  // A refusal spoils the stage even though the report is no error, since the work may lack what
  // was refused.
  if (denied) {
    return {model_name,
            Stopped{std::nullopt, std::move(usage),
                    fmt::format("Claude Code was refused {}. A stage may only read and write "
                                "inside its own folder.",
                                *denied),
                    PermissionDenied}};
  }
  // The final report is already in hand here, so an end by signal counts as well as status 0. Any
  // other status, or output that could not be read, is a failure despite the report.
  if ((ending.exit_code == 0 || ending.signalled) && !ending.read_error) {
    // A stop that already became late above goes before the one noted by the ending.
    if (!late && ending.late_kind) {
      late = LateStop{*ending.late_kind, job::words(*ending.late_kind, spec),
                      resets_for(*ending.late_kind)};
    }
    std::optional<Json> value;
    if (std::holds_alternative<JsonStage>(spec.stage)) {
      const auto& structured = json::at(result_, "/structured_output");
      // The structured output is preferred; the answer's text is parsed only when there is none.
      value = structured.is_null() ? parse_json(answer) : std::optional{structured};
    }
    return {model_name, Done{std::move(usage), std::move(late), answer, std::move(value)}};
  }
  return {model_name,
          Stopped{std::nullopt, std::move(usage), ending.words("Claude Code"), ProcessFailed}};
}

std::optional<StopRequest> watch_line(Watch& watch, std::string_view line, const JobSpec& spec,
                                      const Sink& sink) {
  // A line that gives no event is passed over and leaves the watcher as it was.
  const auto event = adapters::event_on(line);
  if (event.is_null()) return std::nullopt;
  return std::visit([&](auto& watcher) { return watcher.line(event, spec, sink); }, watch);
}

bool answered(const Watch& watch) {
  return std::visit([](const auto& watcher) { return watcher.answered(); }, watch);
}

}  // namespace reva::agents::job
