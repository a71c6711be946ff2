/*
 * Gathers the models that can be offered for a runner and turns a provider's JSON listing into
 * sorted options. Catalogs::discover tries its sources in turn: the embedded table for
 * command-line runners, a live list that is still fresh, the table again where a needed key is
 * absent, and last a request through fetch and decode. The shared cache is locked to read or write
 * an entry but not during the request, so two calls at once may both ask, and the later answer
 * stays.
 */
#include "agents/models.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "agents/api/provider.hpp"
#include "agents/local/ollama.hpp"
#include "agents/transport.hpp"
#include "base/embedded.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"

namespace reva::agents::models {
namespace {

using namespace std::chrono;
using enum RunnerId;

constexpr auto fresh_for = 6h;
constexpr auto listing_timeout = 12s;
// Matched anywhere in the id and with case: "text-embedding-3-small" is dropped because it
// contains "embedding".
constexpr std::array not_for_chat{"embedding", "embed-", "whisper", "tts", "dall-e"};

std::vector<ModelOption> built_in(RunnerId runner) {
  using Rows = std::vector<std::pair<std::string, std::string>>;
  // Not const, because operator[] adds an empty row list for a runner that the table lacks; such a
  // runner gets no models rather than an exception.
  auto table = json::read<std::map<RunnerId, Rows>>(embedded::file("seed/runner-models.json"));
  return lists::map(table[runner], [](const auto& row) {
    return ModelOption{row.first, row.second};
  });
}

/// Providers give the price of one token, as a number or as text.
std::optional<double> price_per_million(const Json& item, std::string_view path) {
  // Text wins over a number. "0.0000025" is parsed and becomes 2.5 dollars per million; text that
  // does not parse gives no price.
  const auto written = json::text_at(item, path);
  const auto price = written ? text::parse<double>(*written) : json::number_at(item, path);
  if (!price || !std::isfinite(*price) || *price < 0) return std::nullopt;
  return *price * 1'000'000;
}

void add_openrouter_details(ModelOption& option, const Json& item) {
  option.input_usd_per_million = price_per_million(item, "/pricing/prompt");
  option.output_usd_per_million = price_per_million(item, "/pricing/completion");
  // An absent price compares unequal to 0, so a model whose price is unknown does not count as
  // free.
  option.free = option.input_usd_per_million == 0 && option.output_usd_per_million == 0;
  option.context_length = json::uint_at(item, "/context_length");
  const auto& parameters = json::items_at(item, "/supported_parameters");
  option.tools = lists::contains(parameters, "tools");
  // Overwrites the default of true, so here a model must name one of these parameters to be
  // offered for JSON.
  option.json_mode = lists::contains(parameters, "response_format") ||
                     lists::contains(parameters, "structured_outputs");
  if (const auto& reasoning = json::at(item, "/reasoning"); reasoning.is_object()) {
    option.reasoning = reasoning;
  }
}

std::optional<ModelOption> chat_model(RunnerId runner, const Json& item) {
  const auto name = json::text_at(item, "/name");
  // An entry without an id is known by its name; one with neither is left out.
  const auto listed_id = json::text_at(item, "/id").or_else([&] { return name; });
  if (!listed_id) return std::nullopt;
  const std::string id{api::bare_model_name(*listed_id)};
  const auto& methods = json::items_at(item, "/supportedGenerationMethods");
  if (runner == GoogleApi && !lists::contains(methods, "generateContent")) return std::nullopt;
  if (std::ranges::any_of(not_for_chat, [&](const char* word) { return id.contains(word); })) {
    return std::nullopt;
  }

  const auto shown = json::text_at(item, "/displayName").value_or(name.value_or(id));
  // The third field is `free`: true for Ollama's models, and worked out from the prices for
  // OpenRouter's on the next line.
  ModelOption option{id, std::string{api::bare_model_name(shown)}, runner == OllamaApi};
  if (runner == OpenrouterApi) add_openrouter_details(option, item);
  return option;
}

// Reports a bad status or an unreadable body as a GenError, which discover turns into a catalogue
// with an error text.
ModelCatalog fetch(RunnerId runner, const http::Request& request) {
  const auto response = ask(request);
  if (!response.ok()) {
    throw GenError::provider_api("model discovery returned " + response.status_text());
  }
  const auto listing = json::try_parse(response.body);
  if (!listing) throw GenError::unparsable("unreadable model catalogue");

  auto options = decode(runner, *listing);
  // Put in after decode has sorted, so that the router stands first whatever its label; a listing
  // that already has it is left alone.
  if (runner == OpenrouterApi &&
      !lists::contains(options, openrouter_free_router, &ModelOption::id)) {
    options.insert(options.begin(),
                   {std::string{openrouter_free_router}, "Free Models Router", true});
  }
  return {std::move(options), "Live provider catalogue"};
}

}  // namespace

ModelCatalog Catalogs::discover(RunnerId runner, Refresh refresh,
                                const std::stop_token& stop) const {
  if (kind(runner) == RunnerKind::Cli) {
    return {built_in(runner), "Documented CLI model names · any other ID can be added by hand"};
  }
  // Ollama is asked each time, so a model pulled a moment ago shows up without a call to
  // invalidate.
  if (refresh == Refresh::IfStale && runner != OllamaApi) {
    auto entry = remembered(runner);
    // The entry is a copy made by remembered, so moving the list out of it does not empty the
    // cache.
    if (entry && steady_clock::now() - entry->read_at < fresh_for) return std::move(entry->catalog);
  }
  const auto key = api::key(runner);
  // Comes after the look at the cache: a fresh live list is still given once its key is gone,
  // until invalidate drops it.
  if (!key && runner != OllamaApi && runner != OpenrouterApi) {
    return {built_in(runner), "Published models · save a key to load the live catalogue"};
  }

  const auto url =
      runner == OllamaApi ? local::base() + "/api/tags" : api::base(runner) + "/models";
  try {
    auto catalog = fetch(runner, {.url = url,
                                  .headers = api::authorize(runner, key),
                                  .timeout = listing_timeout,
                                  .stop = stop});
    cache_->lock()->insert_or_assign(runner, Entry{steady_clock::now(), catalog});
    return catalog;
  } catch (const GenError& error) {
    // The failure is not stored and the entry keeps its old time, so a stale list makes the next
    // call ask the provider again.
    const auto entry = remembered(runner);
    if (!entry) return {{}, "Model catalogue unavailable; enter a model ID", error.what()};
    return {entry->catalog.models, entry->catalog.source, error.what()};
  }
}

void Catalogs::invalidate(RunnerId runner) const { cache_->lock()->erase(runner); }

std::optional<Catalogs::Entry> Catalogs::remembered(RunnerId runner) const {
  const auto cache = cache_->lock();
  return cache->contains(runner) ? std::optional{cache->at(runner)} : std::nullopt;
}

std::vector<ModelOption> decode(RunnerId runner, const Json& listing) {
  std::vector<ModelOption> options;
  const auto* list = runner == GoogleApi || runner == OllamaApi ? "/models" : "/data";
  for (const auto& item : json::items_at(listing, list)) {
    if (auto option = chat_model(runner, item)) options.push_back(std::move(*option));
  }
  // False sorts before true, hence the negation to bring free models to the front. Equal pairs
  // keep the provider's order.
  std::ranges::stable_sort(options, {}, [](const ModelOption& option) {
    return std::pair{!option.free, std::string_view{option.label}};
  });
  // Compares neighbours only, which is why it follows the sort: entries of one id that stand side
  // by side shrink to the first of them.
  options.erase(std::ranges::unique(options, {}, &ModelOption::id).begin(), options.end());
  return options;
}

}  // namespace reva::agents::models
