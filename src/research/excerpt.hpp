#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace reva::research {

/// The leading whole lines that fit, or the leading words if not even one line does.
std::string first_words(std::string_view text, std::size_t max_words);
/// Likewise, but starting a little before the first mention of the focus.
std::string focused_excerpt(std::string_view text, std::string_view focus, std::size_t max_words);

/// A course's and a topic's title as one phrase to search for and focus on.
std::string course_topic(std::string_view course, std::string_view topic);

}  // namespace reva::research
