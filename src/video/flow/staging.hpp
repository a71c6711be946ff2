#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "video/failed.hpp"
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

/// The learner's sentence for a stage that failed: `opening`, the failure's own reason, and
/// `resume`, the advice to resume, only where a resume can get past the failure.
std::string failed_stage(std::string_view opening, const Failed& failed, std::string_view resume);
/// The take's failure at a stage, with the sentence of `failed_stage`; the take's folder keeps
/// whether running the stage again could get past it.
Halt stage_failure(const take::Files& files, std::string_view opening, const Failed& failed,
                   std::string_view resume);

}  // namespace reva::video::flow
