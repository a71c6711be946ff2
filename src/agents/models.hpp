#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "agents/runner_id.hpp"
#include "base/guarded.hpp"
#include "base/json.hpp"

/// The models that the interface offers for each runner.
namespace reva::agents::models {

/// Only OpenRouter tells us prices and abilities. No call's cost is ever worked out from them.
struct ModelOption {
  std::string id;
  std::string label;
  bool free = false;
  std::optional<double> input_usd_per_million;
  std::optional<double> output_usd_per_million;
  std::optional<std::uint64_t> context_length;
  bool tools = false;
  bool json_mode = true;
  /// The provider's own description of how the model's reasoning can be set.
  std::optional<Json> reasoning;
};
BOOST_DESCRIBE_STRUCT(ModelOption, (),
                      (id, label, free, input_usd_per_million, output_usd_per_million,
                       context_length, tools, json_mode, reasoning))

struct ModelCatalog {
  std::vector<ModelOption> models;
  /// Where the list came from.
  std::string source;
  /// Why the live list was not read.
  std::optional<std::string> error;
};
BOOST_DESCRIBE_STRUCT(ModelCatalog, (), (models, source, error))

enum class Refresh { IfStale, Always };

/// Remembers each provider's live list for six hours. Copies share what is remembered.
class Catalogs {
 public:
  /// When the provider fails, gives the last list it sent, however old, together with the error.
  ModelCatalog discover(RunnerId runner, Refresh refresh, const std::stop_token& stop) const;
  void invalidate(RunnerId runner) const;

 private:
  struct Entry {
    std::chrono::steady_clock::time_point read_at;
    ModelCatalog catalog;
  };
  using Cache = Guarded<std::map<RunnerId, Entry>>;

  std::optional<Entry> remembered(RunnerId runner) const;

  std::shared_ptr<Cache> cache_ = std::make_shared<Cache>();
};

/// The chat models in a provider's list: the free ones first, then by label.
std::vector<ModelOption> decode(RunnerId runner, const Json& listing);

}  // namespace reva::agents::models
