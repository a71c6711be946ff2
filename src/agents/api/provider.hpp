#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "agents/runner_id.hpp"
#include "system/http.hpp"

/// Where each provider is, and how it wants its key.
namespace reva::agents::api {

/// The trimmed key from the environment, else from the secret store. Only hosted runners have one.
std::optional<std::string> key(RunnerId runner);
/// The headers that carry the key, if there is one. A key that no header can carry is refused.
http::Headers authorize(RunnerId runner, const std::optional<std::string>& key);

/// The address under which the provider's endpoints lie.
std::string base(RunnerId runner);
std::string request_url(RunnerId runner, std::string_view model);
/// Google writes its model names with "models/" in front.
std::string_view bare_model_name(std::string_view name);

}  // namespace reva::agents::api
