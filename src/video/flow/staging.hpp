#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "video/flow/desk.hpp"
#include "video/flow/place.hpp"
#include "video/flow/row.hpp"

/// What the stages that run the video tools share.
namespace reva::video::flow {

/// The stage's place with the job registry, or why it was refused.
std::variant<std::unique_ptr<Place>, std::string> place_for(Desk& desk, const Row& row,
                                                            std::string_view label);

/// The message with exactly one full stop at its end.
std::string closed(std::string_view message);

}  // namespace reva::video::flow
