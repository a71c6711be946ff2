#pragma once

#include <stop_token>
#include <string>

#include "system/http.hpp"

namespace reva::research {

/// A GET with the identity and the 20-second limit that all research shares.
http::Request web_request(std::string url, std::stop_token stop);

}  // namespace reva::research
