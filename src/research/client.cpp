/*
 * Builds the request that research sends out, and checks addresses with it: `probe` takes the
 * shared request and tightens it for a check that looks at the status alone.
 */
#include "research/client.hpp"

#include <fmt/core.h>

#include "system/services.hpp"

namespace reva::research {

http::Request web_request(std::string url, std::stop_token stop) {
  return {.url = std::move(url),
          .headers = {{"User-Agent", fmt::format("vellacord-desk/0.1 (personal learning app; +{})",
                                                 services::mdn.default_origin)}},
          .timeout = std::chrono::seconds{20},
          .stop = std::move(stop)};
}

std::optional<bool> probe(std::string url, std::chrono::milliseconds timeout,
                          const std::stop_token& stop) {
  auto request = web_request(std::move(url), stop);
  request.timeout = timeout;
  request.max_body_bytes = 0;
  try {
    return http::send(request).ok();
  } catch (const http::Error&) {
    // A failed request is kept apart from a bad status, which gives false.
    return std::nullopt;
  }
}

}  // namespace reva::research
