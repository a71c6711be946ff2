/*
 * Takes a service's origin from its environment variable when that holds a loopback address, and
 * from its built-in default otherwise.
 */
#include "system/services.hpp"

#include <fmt/core.h>

#include "base/env.hpp"
#include "base/log.hpp"
#include "system/url.hpp"

namespace reva::services {

std::string Service::origin() const {
  const auto variable = fmt::format("VELLACORD_{}_ORIGIN", name);
  if (const auto chosen = env::get(variable)) {
    if (const auto url = http::Url::parse(*chosen); url && url->is_loopback()) {
      return fmt::format("{}://{}:{}", url->scheme, url->host, url->port);
    }
    log::warn("{} is ignored: it is not a loopback address", variable);
  }
  return std::string{default_origin};
}

}  // namespace reva::services
