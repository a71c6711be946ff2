/*
 * Writes the content policy from the given origins and splices it into a page's HTML as text,
 * without parsing the page.
 */
#include "desktop/page_policy.hpp"

#include <fmt/core.h>

#include "base/text.hpp"
#include "base/xml.hpp"
#include "desktop/assets.hpp"

namespace reva::desktop {

std::string page_policy(const PagePolicy& sources) {
  const auto own = fmt::format("'self' {}:", page_scheme);
  const auto local = fmt::format("{} data: blob: {}", own, sources.media_origin);
  // script-src does not list script_origin: a page can fetch that code through connect-src but
  // must evaluate it to run it, so naming the origin turns eval on.
  const bool evaluates = sources.messages_pass_eval || !sources.script_origin.empty();
  const auto reached =
      sources.script_origin.empty() ? local : fmt::format("{} {}", local, sources.script_origin);
  // The interface's start-up scripts and its components' styles are written inline.
  return fmt::format(
      "default-src {own}; script-src {own} 'unsafe-inline'{eval}; style-src {own} 'unsafe-inline'; "
      "font-src {own} data:; img-src {local}; media-src {local}; connect-src {reached}; "
      "object-src 'none'; base-uri 'none'; form-action 'none'",
      fmt::arg("own", own), fmt::arg("local", local), fmt::arg("reached", reached),
      fmt::arg("eval", evaluates ? " 'unsafe-eval'" : ""));
}

std::string with_policy(std::string_view html, std::string_view policy) {
  const auto meta = fmt::format(R"(<meta http-equiv="Content-Security-Policy" content="{}">)",
                                xml::escape(std::string{policy}));
  const auto head = text::ascii_lower(html.substr(0, 4096)).find("<head");
  // In "<html><head><title>" the tag starts at 6 and ends at 11, so the meta goes in at 12. If no
  // '>' follows, npos + 1 wraps to 0, the same place as without a head.
  const auto at = head == std::string::npos ? 0 : html.find('>', head) + 1;
  return fmt::format("{}{}{}", html.substr(0, at), meta, html.substr(at));
}

}  // namespace reva::desktop
