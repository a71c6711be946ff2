#include "agents/transport.hpp"

#include <fmt/core.h>

namespace reva::agents {

http::Request with_json(http::Request request, const Json& body) {
  request.headers.emplace_back("Content-Type", "application/json");
  request.body = json::write(body);
  return request;
}

http::Response ask(const http::Request& request, std::string_view complaint) {
  try {
    return http::send(request);
  } catch (const http::Error& error) {
    if (error.status() != 0) return {.status = error.status()};
    // An answer that is late is the call's time running out, as a program's is, not a refusal.
    if (error.kind() == http::Error::Kind::TimedOut) throw GenError::timed_out(request.timeout);
    throw GenError::provider_api(fmt::format("{}{}", complaint, error.cause()));
  }
}

}  // namespace reva::agents
