#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// The text rules of every page of a video: slots filled from a template, HTML escaping, times
/// as the composition writes them, and the last pass that keeps a page within what the shipped
/// fonts draw.
namespace reva::video::frames {

using Slots = std::vector<std::pair<std::string, std::string>>;

/// The template with every slot filled; throws `Refusal` for a slot that never closes, that
/// nothing fills, or a value whose slot the template lacks.
std::string fill(std::string_view page, const Slots& slots);
std::string esc(std::string_view text);
/// Seconds rounded to the millisecond, with no trailing zeros; "0" for a negative time.
std::string secs(double seconds);
std::string secs(const std::vector<double>& times);
/// Rounded to whole milliseconds, halves away from zero.
double millis(double seconds);
/// Trimmed, and shortened to at most `limit` characters with an ellipsis.
std::string clipped(std::string_view text, std::size_t limit);
/// The host of a URL, without "www."; empty when the text has no "://".
std::string_view host(std::string_view url);
/// The 0-based index that a reference such as "diagram:2" gives for its kind.
std::optional<std::size_t> part(const std::optional<std::string>& reference, std::string_view kind);
bool shipped(char32_t character);
std::string shippable(std::string_view page);
/// A drawn diagram's SVG, its faint strokes made solid and its lines thickened for a video.
std::string plate_svg(std::string_view svg);

}  // namespace reva::video::frames
