#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/record.hpp"
#include "focus/recovery/state.hpp"

namespace reva::recovery {

using Lines = std::vector<std::string>;

struct Reply {
  Lines lines;
  /// Whether this line released the desk.
  bool released = false;
  /// Whether the console should close.
  bool close = false;
};
BOOST_DESCRIBE_STRUCT(Reply, (), (lines, released, close))

/// All that the console asks of the desk.
struct Questions {
  std::function<Lines()> status_lines;
  /// A `Refusal` becomes the reply.
  std::function<bool(std::string_view phrase)> verify_phrase;
};

/// Answers one typed line and moves `stage` on. When the reply says `released`, the caller does it.
Reply step(Stage& stage, std::string_view line, const Questions& ask, Moment now);

}  // namespace reva::recovery
