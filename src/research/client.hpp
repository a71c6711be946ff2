#pragma once

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>

#include "system/http.hpp"

namespace reva::research {

/// A GET with the identity and the 20-second limit that all research shares.
http::Request web_request(std::string url, std::stop_token stop);

/// Whether the address answers with a good status; nothing when it does not answer at all.
std::optional<bool> probe(std::string url, std::chrono::milliseconds timeout,
                          const std::stop_token& stop);

}  // namespace reva::research
