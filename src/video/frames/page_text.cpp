/*
 * Turns templates and loose text into finished page markup. Text is escaped by `esc` before it
 * becomes a slot's value, because `fill` inserts values exactly as given; `shippable` then goes
 * over the completed page, so that inserted text is held to the same characters as the template.
 * The functions share no state. Template errors throw `Refusal`, while a reference, URL or drawing
 * that can't be read gives an empty or less altered result.
 */
#include "video/frames/page_text.hpp"

#include <cmath>

#include <fmt/core.h>

#include "base/error.hpp"
#include "base/text.hpp"
#include "base/unicode.hpp"

namespace reva::video::frames {

// One pass over the template, copying the text between slots and looking each name up in `slots`.
// A slot may occur several times in the template. Names in `slots` must be unique: the lookup
// stops at the first match, so a second entry of the same name stays unused and is refused at the
// end.
std::string fill(std::string_view page, const Slots& slots) {
  std::string out;
  out.reserve(page.size() * 2);
  std::vector<bool> used(slots.size(), false);
  std::size_t at = 0;
  while (true) {
    const auto open = page.find("{{", at);
    if (open == std::string_view::npos) {
      out.append(page.substr(at));
      break;
    }
    out.append(page.substr(at, open - at));
    const auto close = page.find("}}", open + 2);
    if (close == std::string_view::npos)
      throw Refusal("A video template has a slot that never closes.");
    // Spaces inside the braces don't count, so `{{ title }}` and `{{title}}` name the same slot.
    const auto name = text::trim(page.substr(open + 2, close - open - 2));
    std::size_t found = 0;
    while (found < slots.size() && slots[found].first != name) ++found;
    if (found == slots.size()) {
      throw Refusal("A video template has a slot, {}, that nothing fills.", std::string(name));
    }
    out.append(slots[found].second);
    used[found] = true;
    // The search goes on in the template, not in the output, so braces within an inserted value
    // stay as text and are never filled.
    at = close + 2;
  }
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (!used[i]) throw Refusal("A video template has no slot {}.", slots[i].first);
  }
  return out;
}

// Works character by character, so an ampersand it has just written isn't escaped again; text that
// was already escaped is, and `&lt;` becomes `&amp;lt;`. Both kinds of quote are covered, which
// lets the result stand in a quoted attribute as well as in text.
std::string esc(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// The result is still in seconds: 1.23456 gives 1.235.
double millis(double seconds) { return std::round(seconds * 1000) / 1000; }

std::string secs(double seconds) {
  // NaN needs its own test, since it compares false with everything and would otherwise be
  // printed.
  if (std::isnan(seconds) || seconds < 0) seconds = 0;
  // The fixed three decimals guarantee a point, where the stripping of zeros stops: 10 goes from
  // "10.000" to "10." to "10", and keeps its own zero. 1.5 goes from "1.500" to "1.5".
  auto out = fmt::format("{:.3f}", millis(seconds));
  while (!out.empty() && out.back() == '0') out.pop_back();
  while (!out.empty() && out.back() == '.') out.pop_back();
  return out.empty() ? "0" : out;
}

std::string secs(const std::vector<double>& times) {
  std::vector<std::string> out;
  for (const double time : times) out.push_back(secs(time));
  return text::join(out, ",");
}

std::string clipped(std::string_view text, std::size_t limit) {
  const auto whole = text::trim(text);
  if (text::char_count(whole) <= limit) return std::string(whole);
  // One character is held back for the ellipsis, and a limit of 0 is kept from wrapping round in
  // the subtraction. Trimming the cut end avoids a space before the ellipsis: "alpha beta" with
  // limit 7 keeps "alpha ", which becomes "alpha…", shorter than the limit.
  const auto head = limit == 0 ? std::string_view{} : text::first_chars(whole, limit - 1);
  return std::string(text::trim_end(head)) + "\u2026";
}

// The result is a view into `url` and lives no longer than its text. A port stays part of it, and
// case is left as it is.
std::string_view host(std::string_view url) {
  const auto scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  auto rest = url.substr(scheme + 3);
  if (const auto again = rest.find("://"); again != std::string_view::npos)
    rest = rest.substr(0, again);
  if (const auto end = rest.find_first_of("/?#"); end != std::string_view::npos)
    rest = rest.substr(0, end);
  while (rest.starts_with("www.")) rest.remove_prefix(4);
  return rest;
}

// "diagram:2" and "diagram: +2" both give 1 for the kind "diagram"; "diagram:0", "diagram:-2" and
// any other kind give nothing. The index isn't compared with how many items exist, which is left
// to the caller.
std::optional<std::size_t> part(const std::optional<std::string>& reference,
                                std::string_view kind) {
  if (!reference) return std::nullopt;
  const auto split = text::split_once(text::trim(*reference), ":");
  if (!split || text::trim(split->first) != kind) return std::nullopt;
  auto number = text::trim(split->second);
  if (number.starts_with('+')) number.remove_prefix(1);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  const auto value = text::parse<std::uint64_t>(number);
  if (!value || *value == 0) return std::nullopt;
  return static_cast<std::size_t>(*value - 1);
}

// Tells whether a character may stay on a page as it is. What `replacement` returns isn't tested
// again, so its strings must keep to characters accepted here.
bool shipped(char32_t c) {
  if (c <= 0x2CC) return true;
  if (c >= 0x2CE && c <= 0x2D7) return true;
  if (c == 0x2DA) return true;
  if (c >= 0x2DC && c <= 0x2FF) return true;
  if (c == 0x304 || c == 0x308 || c == 0x329) return true;
  if (c >= 0x1D00 && c <= 0x1DBF) return true;
  if (c >= 0x1E00 && c <= 0x1E9F) return true;
  if (c >= 0x1EF2 && c <= 0x1EFF) return true;
  if (c >= 0x2000 && c <= 0x206F) return true;
  if (c >= 0x20A0 && c <= 0x20C0) return true;
  switch (c) {
    case 0x2113:
    case 0x2122:
    case 0x2191:
    case 0x2193:
    case 0x2212:
    case 0x2215: return true;
    default: break;
  }
  if (c >= 0x2C60 && c <= 0x2C7F) return true;
  if (c >= 0xA720 && c <= 0xA7FF) return true;
  return c == 0xFEFF || c == 0xFFFD;
}

namespace {

// Plain text for a character that `shipped` turns down. The strings are not escaped, so
// `shippable` must do that. Variation selectors and skin tones give nothing, as they only modify
// the character before them: an emoji with a skin tone becomes one "?", not two.
std::string_view replacement(char32_t c) {
  switch (c) {
    case 0x2190:
    case 0x27F5: return "<-";
    case 0x2192:
    case 0x21A6:
    case 0x2794:
    case 0x279C:
    case 0x27F6: return "->";
    case 0x2194:
    case 0x27F7: return "<->";
    case 0x21D0:
    case 0x2264:
    case 0x27F8: return "<=";
    case 0x21D2:
    case 0x27F9: return "=>";
    case 0x21D4:
    case 0x27FA: return "<=>";
    case 0x2265: return ">=";
    case 0x2260: return "!=";
    case 0x2261: return "==";
    case 0x223C:
    case 0x2248: return "~";
    case 0x2200: return "for all";
    case 0x2203: return "exists";
    case 0x2205: return "empty";
    case 0x2208: return "in";
    case 0x2209: return "not in";
    case 0x2211: return "sum";
    case 0x221A: return "sqrt";
    case 0x221E: return "infinity";
    case 0x2227: return "and";
    case 0x2228: return "or";
    case 0x22EF: return "...";
    case 0x25A0:
    case 0x25A1:
    case 0x25CB:
    case 0x25CF:
    case 0x2605:
    case 0x2606: return "*";
    case 0x2713:
    case 0x2714:
    case 0x2705: return "yes";
    case 0x2717:
    case 0x2718:
    case 0x274C: return "no";
    case 0x0394:
    case 0x2206: return "Delta";
    case 0x039B: return "Lambda";
    case 0x03A3: return "Sigma";
    case 0x03A9: return "Omega";
    case 0x03B1: return "alpha";
    case 0x03B2: return "beta";
    case 0x03B3: return "gamma";
    case 0x03B4: return "delta";
    case 0x03B5: return "epsilon";
    case 0x03B8: return "theta";
    case 0x03BB: return "lambda";
    case 0x03BC: return "\u00B5";
    case 0x03C0: return "pi";
    case 0x03C1: return "rho";
    case 0x03C3: return "sigma";
    case 0x03C4: return "tau";
    case 0x03C6: return "phi";
    case 0x03C9: return "omega";
    case 0xFE0E:
    case 0xFE0F: return "";
    default: break;
  }
  if (c >= 0x1F3FB && c <= 0x1F3FF) return "";
  return "?";
}

}  // namespace

std::string shippable(std::string_view page) {
  const auto characters = unicode::decode(page);
  bool all = true;
  for (const char32_t c : characters) all = all && shipped(c);
  if (all) return std::string(page);
  std::string out;
  out.reserve(page.size());
  for (const char32_t c : characters) {
    if (shipped(c)) {
      unicode::append(out, c);
    } else {
      // The page is already markup at this point, so a left arrow must go in as `&lt;-`; a bare
      // `<` could be read as the start of a tag.
      out += esc(replacement(c));
    }
  }
  return out;
}

std::string plate_svg(std::string_view svg) {
  auto out = text::replace_all(svg, "opacity:0.5", "opacity:1");
  // The root tag is expected first: the id is looked for before the first `>` only.
  const auto head_end = out.find('>');
  const std::string_view head = head_end == std::string::npos
                                    ? std::string_view{}
                                    : std::string_view(out).substr(0, head_end);
  std::string id;
  for (std::size_t at = 0; at < head.size(); ++at) {
    // White space must come before `id=`, so that the end of a name such as `data-id` isn't taken
    // for it. The cast keeps bytes above 127 from turning negative where `char` is signed.
    if (!unicode::is_whitespace(static_cast<unsigned char>(head[at]))) continue;
    if (head.substr(at + 1, 4) != "id=\"") continue;
    const auto start = at + 5;
    const auto close = head.find('"', start);
    if (close == std::string_view::npos) return out;
    id = std::string(head.substr(start, close - start));
    break;
  }
  // The id is written straight into CSS selectors, where other characters would need escaping.
  // Such a drawing, or one without an id, gets the opacity change but no added rules.
  if (id.empty() ||
      id.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") !=
          std::string::npos) {
    return out;
  }
  // Each selector starts with the drawing's id, so the rules don't reach other drawings on the
  // same page.
  const auto rules = text::replace_all(
      "#{id} .edgeLabel rect,#{id} .labelBkg{opacity:1;fill:#1b1721;background-color:#1b1721}"
      "#{id} .flowchart-link,#{id} .edgePaths .path,#{id} .edge-thickness-normal{stroke-width:2px}"
      "#{id} .node rect,#{id} .node circle,#{id} .node ellipse,#{id} .node "
      "polygon{stroke-width:2px}"
      "#{id} .node polygon{stroke:#ef9f27}#{id} .cluster rect{stroke-width:2px}"
      "#{id} .actor{stroke-width:2px}#{id} .messageLine0,#{id} .messageLine1{stroke-width:2px}",
      "{id}", id);
  // The last closing tag is the outer one even when drawings are nested, and a style placed there
  // follows those already in the drawing, so it wins between rules of equal weight.
  const auto last = out.rfind("</svg>");
  if (last == std::string::npos) return out;
  out.insert(last, "<style>" + rules + "</style>");
  return out;
}

}  // namespace reva::video::frames
