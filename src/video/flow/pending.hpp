#pragma once

#include <string_view>

#include "video/flow/ctx.hpp"
#include "video/flow/view.hpp"

namespace reva::video::flow {

/// Claims a take awaiting at its preview for the final render.
VideoJob render_final(Ctx& ctx, std::string_view id);

}  // namespace reva::video::flow
