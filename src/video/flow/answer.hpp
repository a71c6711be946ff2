#pragma once

#include <optional>
#include <string>

#include "base/json.hpp"
#include "video/flow/desk.hpp"
#include "video/flow/pass.hpp"
#include "video/flow/row.hpp"
#include "video/take/files.hpp"

namespace reva::video::flow {

/// Judges what an agent pass answered and books it: the answer kept under the pass's name, a good
/// plan accepted, a refused one sent to the take's one repair, and the take's progress moved.
/// Nothing means the loop goes on. Throws `Refusal` when something can't be read or written.
std::optional<Halt> take_answer(Desk& desk, const Row& row, const take::Files& files,
                                const take::TakeBrief& brief, const Pass& pass,
                                const std::optional<Json>& value, const std::string& text);

}  // namespace reva::video::flow
