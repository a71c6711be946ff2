#pragma once

#include <string_view>

#include "agents/error.hpp"
#include "system/http.hpp"

namespace reva::agents {

/// The request with `body` as its JSON body.
http::Request with_json(http::Request request, const Json& body);

/// Sends a request to a model service. No answer, even for lack of time, is a `ProviderApi` error
/// of `complaint` and the cause. An answer that breaks off keeps its status and has no body.
http::Response ask(const http::Request& request, std::string_view complaint = {});

}  // namespace reva::agents
