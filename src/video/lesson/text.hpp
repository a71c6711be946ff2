#pragma once

#include <string>
#include <string_view>
#include <vector>

/// How the video side reads and compares short texts of a lesson and a plan.
namespace reva::video::lesson {

/// Lower-cased, cut at every character that is not a letter or a digit.
std::vector<std::string> words_of(std::string_view text);
/// Whether `needle` stands in `haystack` as a run of adjacent words.
bool contains_run(const std::vector<std::string>& haystack, const std::vector<std::string>& needle);

/// Trimmed, without bold, italics or backticks, one space between words.
std::string plain(std::string_view text);
/// Plain and lower-cased, without leading number signs.
std::string fold(std::string_view text);
/// The text cut after each full stop, exclamation or question mark that ends a word.
std::vector<std::string> sentences(std::string_view text);

}  // namespace reva::video::lesson
