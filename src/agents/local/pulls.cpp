/*
 * Downloads models through the Ollama server in background tasks and keeps the latest progress of
 * each by name. `pull` enters the model in the locked map and starts `download`, which works on
 * its own copy of the state. `ProgressReader` updates that copy line by line and publishes it over
 * the map's entry, so readers of the map see whole snapshots. An entry stays after its download
 * ends, until `forget` or another `pull` of the model.
 */
#include "agents/local/pulls.hpp"

#include <algorithm>
#include <functional>
#include <limits>

#include "agents/local/ollama.hpp"
#include "agents/transport.hpp"
#include "base/lists.hpp"
#include "base/unicode.hpp"

namespace reva::agents::local {
namespace {

constexpr std::size_t max_unread_bytes = 1 << 20;
constexpr std::chrono::hours download_limit{1};

std::optional<std::uint64_t> percent_of(const Json& progress) {
  const auto total = json::uint_at(progress, "/total").value_or(0);
  if (total == 0) return std::nullopt;
  // Capped first so that the multiplication by 100 cannot wrap. With 50 of 200 the result is 25; a
  // missing or zero total gives no percentage at all.
  const auto completed = std::min(json::uint_at(progress, "/completed").value_or(0),
                                  std::numeric_limits<std::uint64_t>::max() / 100);
  return std::min<std::uint64_t>(completed * 100 / total, 100);
}

/// Reads the server's progress, one JSON value a line, as it arrives in chunks of any size.
class ProgressReader {
 public:
  ProgressReader(PullState& state, std::function<void()> publish)
      : state_(state), publish_(std::move(publish)) {}

  void take(std::string_view chunk) {
    unread_ += chunk;
    // Counts the new chunk together with the unfinished line before it, so a server that never
    // ends a line cannot fill memory.
    if (unread_.size() > max_unread_bytes) {
      throw GenError::unparsable("unreadable download progress");
    }
    for (auto end = unread_.find('\n'); end != std::string::npos; end = unread_.find('\n')) {
      // The line is a view into `unread_`, so it must be decoded before it is erased. What follows
      // the last newline waits for the next chunk.
      decode(std::string_view{unread_}.substr(0, end));
      unread_.erase(0, end + 1);
      publish_();
    }
  }

  void finish() {
    // The last line may come without a newline. If nothing is left, `decode` passes over the empty
    // text.
    decode(unread_);
    if (succeeded_) return;
    throw GenError::provider_api(
        "Download ended before Ollama confirmed success. Refresh installed models or retry.");
  }

 private:
  void decode(std::string_view line) {
    if (std::ranges::all_of(line, ascii::is_space)) return;
    const auto progress = json::try_parse(line);
    if (!progress) throw GenError::unparsable("invalid download progress");
    if (const auto error = json::text_at(*progress, "/error")) throw GenError::provider_api(*error);
    state_.status = json::text_at(*progress, "/status").value_or("Downloading");
    state_.percent = percent_of(*progress);
    // Once seen, success is kept, whatever status a later line carries.
    succeeded_ |= state_.status == "success";
  }

  PullState& state_;
  std::function<void()> publish_;
  std::string unread_;
  bool succeeded_ = false;
};

void fetch(const std::string& model, ProgressReader& progress, const std::stop_token& stop) {
  const auto take = [&](const http::Response&, std::string_view chunk) { progress.take(chunk); };
  try {
    const auto response = http::send(with_json({.method = "POST",
                                                .url = base() + "/api/pull",
                                                .timeout = download_limit,
                                                .on_chunk = take,
                                                .stop = stop},
                                               {{"model", model}, {"stream", true}}));
    // Comes before `finish`, whose complaint about a missing success would hide the status.
    if (!response.ok()) throw GenError::provider_api("Download returned " + response.status_text());
  } catch (const http::Error& error) {
    throw GenError::provider_api(error.cause());
  }
  progress.finish();
}

}  // namespace

PullState Pulls::pull(Tasks& tasks, const std::string& model, const std::stop_token& stop) {
  validate_name(model);
  // Done before the model is entered, so a server that does not start leaves no entry behind.
  start(stop);
  const PullState accepted{model};
  {
    // Test and entry share one lock, so two callers cannot both start the same model. A finished
    // or failed download is replaced and tried again.
    const auto states = states_.lock();
    if (states->contains(model) && !states->at(model).done) return states->at(model);
    states->insert_or_assign(model, accepted);
  }
  tasks.start("model download", std::bind_front(&Pulls::download, this, accepted));
  return accepted;
}

std::vector<PullState> Pulls::all() const {
  return lists::map(states_.copy(), [](const auto& entry) { return entry.second; });
}

void Pulls::forget(const std::string& model) { states_.lock()->erase(model); }

void Pulls::download(PullState state, const std::stop_token& stop) {
  const auto publish = [&] { states_.lock()->insert_or_assign(state.model, state); };
  try {
    ProgressReader progress{state, publish};
    fetch(state.model, progress, stop);
    state.status = "Downloaded";
    state.percent = 100;
  } catch (const GenError& error) {
    state.status = "Download failed";
    state.error = error.what();
  }
  // Set on success and on a `GenError` alike; until it is published, `pull` returns the running
  // download instead of starting another.
  state.done = true;
  publish();
}

}  // namespace reva::agents::local
