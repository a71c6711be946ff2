#pragma once

#include <optional>
#include <string_view>

#include "portability/archive.hpp"

namespace reva::domain::portability {

/// Reads an archive's text as `read_rows` does, but on a thread of its own, handing each row to
/// `sink` on the caller's thread: the text is parsed while the rows before it are inserted. The
/// sink sees what `read_rows` would show it, in the same order; whatever it throws stops the
/// reading and comes out here.
std::optional<Archive> read_rows_beside(std::string_view text, RowSink& sink);

}  // namespace reva::domain::portability
