#pragma once

#include <string>
#include <string_view>

#include "base/files.hpp"

/// The rule that keeps a frame page to the take: whatever a page names and however it spells it,
/// the browser that draws it loads only from the server that serves the take.
namespace reva::video::frames {

/// Loads from the page's own origin and from data: addresses alone. Inline scripts and styles
/// are the page's own text and reach nothing; forms and the base address stay on the origin. No
/// other document opens in a frame or an object, so that none without the policy (a drawing, an
/// XHTML file) runs scripts of its own.
inline constexpr std::string_view frame_policy =
    "default-src 'self' data: 'unsafe-inline'; form-action 'self'; base-uri 'self'; "
    "frame-src 'none'; object-src 'none'";

/// What goes first in a page: the policy, and a script that keeps the page where it is, since a
/// policy does not hold the page's own navigation (a link, a form, a refresh, `location`), and
/// the document it leads to would hold none of it.
std::string_view frame_policy_head();

/// `page` with the policy as its first element, right after the doctype and the page's html and
/// head tags, or in a head that opens before anything of the page's own where it has none there,
/// so that nothing of the page comes before it; `page` as it is when it starts so already.
std::string with_frame_policy(std::string_view page);

/// Gives every HTML page in the folder and below the policy. Throws `Failed` when one can't be
/// written.
void put_frame_policy(const fs::path& folder);

}  // namespace reva::video::frames
