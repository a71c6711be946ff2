#include "base/secrets.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/guarded.hpp"
#include "base/incoming.hpp"
#include "base/lists.hpp"
#include "base/secret_names.hpp"
#include "base/text.hpp"
#include "base/unicode.hpp"

namespace reva::secrets {
namespace {

/// A value kept, and whether ordinary text may hold it by chance: such a one is masked only where
/// it stands as a secret.
struct Secret {
  std::string value;
  bool by_chance = false;
};

struct Known {
  std::vector<Secret> values;
  /// The secrets by the byte they begin with, longest first, so that a secret that holds another
  /// is masked whole.
  std::array<std::vector<Secret>, 256> starting;
  /// Whether one may begin at a byte of a text: its own first byte, or one that begins a `%XX`, an
  /// escape or a character reference, which may stand for it.
  std::array<bool, 256> begins{};
};

/// Replaced whole at each new secret, so that a text is cleaned without holding the lock. Never
/// destroyed, as a line may still be logged while the program's statics are.
Guarded<std::shared_ptr<const Known>>& known() {
  static auto* const kept =
      new Guarded<std::shared_ptr<const Known>>{std::make_shared<const Known>()};
  return *kept;
}

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
  return -1;
}

/// The byte that `%41` at `at` stands for.
std::optional<char> percent_at(std::string_view text, std::size_t at) {
  if (text[at] != '%' || at + 2 >= text.size()) return std::nullopt;
  const int high = hex(text[at + 1]);
  const int low = hex(text[at + 2]);
  if (high < 0 || low < 0) return std::nullopt;
  return static_cast<char>(high * 16 + low);
}

std::string percent_decoded(std::string_view value) {
  std::string out;
  for (std::size_t at = 0; at < value.size(); ++at) {
    const auto decoded = percent_at(value, at);
    out += decoded.value_or(value[at]);
    if (decoded) at += 2;
  }
  return out;
}

std::size_t characters(std::string_view value) {
  return static_cast<std::size_t>(std::ranges::count_if(
      value, [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }));
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool is_name_byte(char c) {
  return is_ascii_digit(c) || is_ascii_letter(c) || c == '_' || c == '-' || c == '.';
}
bool is_blank(char c) { return c == ' ' || c == '\t'; }

/// Whether ordinary text may hold `value` by chance: a short one, digits alone as many as a number
/// has (a year, a time, a telephone number), or letters alone as many as a word has.
bool by_chance(std::string_view value) {
  const auto count = characters(value);
  if (count < distinctive_chars) return true;
  if (std::ranges::all_of(value, is_ascii_digit)) return count <= longest_number_digits;
  const bool letters = std::ranges::all_of(
      value, [](char c) { return is_ascii_letter(c) || static_cast<unsigned char>(c) >= 0x80; });
  return letters && count <= longest_word_chars;
}

/// Whether nothing more of a value follows at `end` in `text`: the text or the line ends, or a byte
/// comes that an unquoted value does not hold (a quote, a backtick, `&`, `;`, `|`, `,`, a bracket,
/// `#`, a backslash), or a sentence's full stop. Where `blank_ends`, as after `API_KEY=`, a blank
/// ends it too; elsewhere, as after `x-api-key:`, the value runs on over a blank to the line's end,
/// so that `Password: study the man page` holds more than `study`.
bool value_ends(std::string_view text, std::size_t end, bool blank_ends) {
  if (!blank_ends) {
    while (end < text.size() && is_blank(text[end])) ++end;
  }
  if (end == text.size()) return true;
  const char next = text[end];
  if (std::string_view{"\r\n\"'`&;|,)]}<>#\\"}.contains(next) || (blank_ends && is_blank(next))) {
    return true;
  }
  return next == '.' &&
         (end + 1 == text.size() || std::string_view{" \t\r\n"}.contains(text[end + 1]));
}

/// Whether the quote that opened a value closes it at `end`, written as it stands or escaped.
bool closes(std::string_view text, std::size_t end, char quote) {
  if (end < text.size() && text[end] == quote) return true;
  return end + 1 < text.size() && text[end] == '\\' && text[end + 1] == quote;
}

/// The quote, written as it stands or escaped (`\"`), that ends just before `at`, and where it
/// begins.
std::optional<char> quote_before(std::string_view text, std::size_t& at) {
  if (at == 0 || (text[at - 1] != '"' && text[at - 1] != '\'')) return std::nullopt;
  const char quote = text[--at];
  if (at > 0 && text[at - 1] == '\\') --at;
  return quote;
}

std::size_t blanks_before(std::string_view text, std::size_t at) {
  while (at > 0 && is_blank(text[at - 1])) --at;
  return at;
}

std::size_t name_start(std::string_view text, std::size_t end) {
  while (end > 0 && is_name_byte(text[end - 1])) --end;
  return end;
}

/// Whether the value at [`at`, `end`) is the whole value of a setting, a field, a header or an
/// option whose name says it holds a secret. A setting written as one (`API_KEY=…`, `?key=…`,
/// `--token=…`) may name it with any word a secret is named by; a field, a header or a spaced
/// assignment (`"apiKey": "…"`, `x-api-key: …`, `api_key = …`) only with a name that says so by
/// itself, so that `{"key": "test"}` and "the cache key: test." are not secrets.
bool in_secret_setting(std::string_view text, std::size_t at, std::size_t end) {
  auto before = at;
  const auto quote = quote_before(text, before);
  const auto value_start = before;
  before = blanks_before(text, before);
  const bool blank_after = before < value_start;
  const auto ends = [&](bool blank_ends) {
    return quote ? closes(text, end, *quote) : value_ends(text, end, blank_ends);
  };
  // `Bearer …`, and an option that takes the next word: `--api-key …`.
  const auto word_start = name_start(text, before);
  const auto word = text.substr(word_start, before - word_start);
  if (blank_after && !quote && word_start < before) {
    if (text::ascii_lower(word) == "bearer") return ends(true);
    if (word.starts_with("--")) return secret_names::names_a_secret(word) && ends(true);
  }
  if (before == 0 || (text[before - 1] != '=' && text[before - 1] != ':')) return false;
  const bool assigned = text[before - 1] == '=';
  auto name_end = blanks_before(text, before - 1);
  const bool blank_before = name_end < before - 1;
  const bool name_quoted = quote_before(text, name_end).has_value();
  const auto start = name_start(text, name_end);
  const auto name = text.substr(start, name_end - start);
  if (assigned && !blank_before && !blank_after && !name_quoted) {
    return secret_names::names_a_secret(name) && ends(true);
  }
  return secret_names::names_a_secret_plainly(name) && ends(assigned);
}

/// Whether the text at [`at`, `end`) stands as a secret: the whole password or user part of an
/// address (`//learner:…@`, `//…@host`, but not the mailbox of `mailto:…@`), or the whole value of
/// a secret's setting.
bool stands_as_secret(std::string_view text, std::size_t at, std::size_t end) {
  if (end < text.size() && text[end] == '@') {
    if (at >= 2 && text.substr(at - 2, 2) == "//") return true;
    return at > 0 && text[at - 1] == ':' && !secret_names::names_a_mailbox(text.substr(0, at - 1));
  }
  return in_secret_setting(text, at, end);
}

/// What a JSON escape stands for, and how many bytes of text it takes.
struct Unit {
  std::array<char, 4> bytes{};
  std::size_t count = 0;
  std::size_t size = 0;
  std::string_view decoded() const { return {bytes.data(), count}; }
};

/// The code unit of the four hex digits at `at`.
std::optional<std::uint32_t> hex4_at(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return std::nullopt;
  std::uint32_t code = 0;
  for (std::size_t digit = at; digit < at + 4; ++digit) {
    const int value = hex(text[digit]);
    if (value < 0) return std::nullopt;
    code = code * 16 + static_cast<std::uint32_t>(value);
  }
  return code;
}

Unit utf8(std::uint32_t code, std::size_t size) {
  Unit unit{.size = size};
  const auto put = [&](std::uint32_t byte) { unit.bytes[unit.count++] = static_cast<char>(byte); };
  if (code < 0x80) {
    put(code);
  } else if (code < 0x800) {
    put(0xC0 | (code >> 6));
    put(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    put(0xE0 | (code >> 12));
    put(0x80 | ((code >> 6) & 0x3F));
    put(0x80 | (code & 0x3F));
  } else {
    put(0xF0 | (code >> 18));
    put(0x80 | ((code >> 12) & 0x3F));
    put(0x80 | ((code >> 6) & 0x3F));
    put(0x80 | (code & 0x3F));
  }
  return unit;
}

bool is_ascii_punctuation(char c) {
  return std::string_view{"!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"}.contains(c);
}

/// The bytes that the escape at `at` stands for. JSON writes `\"`, `\n`, `\u0041`, `\u00fc` (two
/// bytes of UTF-8), `\ud83d\ude00` (a pair that stands for one character); a surrogate left alone
/// stands for nothing a secret holds. Markdown writes any of ASCII's punctuation after a backslash
/// (`sk\_live`), as JSON writes `\"`, `\\` and `\/`, and keeps a backslash before a letter.
std::optional<Unit> escape_at(std::string_view text, std::size_t at) {
  if (text[at] != '\\' || at + 1 >= text.size()) return std::nullopt;
  switch (text[at + 1]) {
    case 'b': return utf8('\b', 2);
    case 'f': return utf8('\f', 2);
    case 'n': return utf8('\n', 2);
    case 'r': return utf8('\r', 2);
    case 't': return utf8('\t', 2);
    case 'u': break;
    default:
      if (!is_ascii_punctuation(text[at + 1])) return std::nullopt;
      return utf8(static_cast<unsigned char>(text[at + 1]), 2);
  }
  const auto code = hex4_at(text, at + 2);
  if (!code || (*code >= 0xDC00 && *code < 0xE000)) return std::nullopt;
  if (*code < 0xD800 || *code >= 0xE000) return utf8(*code, 6);
  if (at + 8 > text.size() || text.substr(at + 6, 2) != "\\u") return std::nullopt;
  const auto low = hex4_at(text, at + 8);
  if (!low || *low < 0xDC00 || *low >= 0xE000) return std::nullopt;
  return utf8(0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00), 12);
}

struct NamedReference {
  std::string_view name;
  std::string_view stands_for;
};

/// The references by name that may stand for a character of a key: those of ASCII's punctuation
/// and of what a reader does not see. A letter or a digit has none.
constexpr NamedReference named_references[] = {
    {"Tab", "\t"},
    {"NewLine", "\n"},
    {"excl", "!"},
    {"quot", "\""},
    {"QUOT", "\""},
    {"num", "#"},
    {"dollar", "$"},
    {"percnt", "%"},
    {"amp", "&"},
    {"AMP", "&"},
    {"apos", "'"},
    {"lpar", "("},
    {"rpar", ")"},
    {"ast", "*"},
    {"midast", "*"},
    {"plus", "+"},
    {"comma", ","},
    {"period", "."},
    {"sol", "/"},
    {"colon", ":"},
    {"semi", ";"},
    {"lt", "<"},
    {"LT", "<"},
    {"equals", "="},
    {"gt", ">"},
    {"GT", ">"},
    {"quest", "?"},
    {"commat", "@"},
    {"lsqb", "["},
    {"lbrack", "["},
    {"bsol", "\\"},
    {"rsqb", "]"},
    {"rbrack", "]"},
    {"Hat", "^"},
    {"lowbar", "_"},
    {"UnderBar", "_"},
    {"grave", "`"},
    {"DiacriticalGrave", "`"},
    {"lcub", "{"},
    {"lbrace", "{"},
    {"verbar", "|"},
    {"vert", "|"},
    {"VerticalLine", "|"},
    {"rcub", "}"},
    {"rbrace", "}"},
    {"fjlig", "fj"},
    {"shy", "\u00AD"},
    {"ZeroWidthSpace", "\u200B"},
    {"NegativeVeryThinSpace", "\u200B"},
    {"NegativeThinSpace", "\u200B"},
    {"NegativeMediumSpace", "\u200B"},
    {"NegativeThickSpace", "\u200B"},
    {"zwnj", "\u200C"},
    {"zwj", "\u200D"},
    {"lrm", "\u200E"},
    {"rlm", "\u200F"},
    {"NoBreak", "\u2060"},
    {"af", "\u2061"},
    {"ApplyFunction", "\u2061"},
    {"it", "\u2062"},
    {"InvisibleTimes", "\u2062"},
    {"ic", "\u2063"},
    {"InvisibleComma", "\u2063"},
};

/// The character that the HTML reference at `at` stands for, as the page reads one: `&#115;`,
/// `&#x73;` and `&#X73;` with any number of digits, or a name from `named_references`, each ended
/// by its `;`. A number that names no character stands for the replacement character.
std::optional<Unit> reference_at(std::string_view text, std::size_t at) {
  if (text[at] != '&') return std::nullopt;
  auto semicolon = at + 1;
  while (semicolon < text.size() && (is_name_byte(text[semicolon]) || text[semicolon] == '#')) {
    ++semicolon;
  }
  if (semicolon == text.size() || text[semicolon] != ';') return std::nullopt;
  const auto size = semicolon + 1 - at;
  const auto name = text.substr(at + 1, semicolon - at - 1);
  if (!name.starts_with('#')) {
    const auto* named = lists::find(named_references, name, &NamedReference::name);
    if (!named) return std::nullopt;
    Unit unit{.count = named->stands_for.size(), .size = size};
    std::ranges::copy(named->stands_for, unit.bytes.begin());
    return unit;
  }
  const bool hexadecimal = name.size() > 1 && (name[1] | 0x20) == 'x';
  const auto digits = name.substr(hexadecimal ? 2 : 1);
  if (digits.empty()) return std::nullopt;
  std::uint32_t code = 0;
  for (const char digit : digits) {
    const int value = hexadecimal ? hex(digit) : (is_ascii_digit(digit) ? digit - '0' : -1);
    if (value < 0) return std::nullopt;
    code = std::min<std::uint32_t>(code * (hexadecimal ? 16 : 10) + value, 0x110000);
  }
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
    code = unicode::replacement;
  }
  return utf8(code, size);
}

/// What the bytes at `at` stand for where a text is read as its reader reads it: an escape or a
/// character reference.
std::optional<Unit> unit_at(std::string_view text, std::size_t at) {
  if (auto unit = escape_at(text, at)) return unit;
  return reference_at(text, at);
}

/// Whether `bytes` are one character that a reader does not see.
bool is_invisible(std::string_view bytes) {
  std::size_t at = 0;
  const auto character = unicode::next(bytes, at);
  return at == bytes.size() && unicode::is_invisible(character);
}

/// Where `secret` ends in `text` when it begins at `at`, each of its bytes as it stands, as `%XX`
/// in either case, or, where `as_read`, escaped or as a character reference. Inside it, what a
/// reader does not see is passed over: a zero-width space, a soft hyphen, a reference to one.
std::optional<std::size_t> match_end(std::string_view text, std::size_t at, std::string_view secret,
                                     bool as_read) {
  for (std::size_t from = 0; from < secret.size();) {
    if (at >= text.size()) return std::nullopt;
    if (const auto decoded = percent_at(text, at); decoded && *decoded == secret[from]) {
      at += 3;
      ++from;
      continue;
    }
    const auto unit = as_read ? unit_at(text, at) : std::nullopt;
    if (unit && secret.substr(from).starts_with(unit->decoded())) {
      at += unit->size;
      from += unit->count;
      continue;
    }
    if (text[at] == secret[from]) {
      ++at;
      ++from;
      continue;
    }
    if (from == 0) return std::nullopt;
    if (unit && is_invisible(unit->decoded())) {
      at += unit->size;
      continue;
    }
    auto next = at;
    if (!unicode::is_invisible(unicode::next(text, next))) return std::nullopt;
    at = next;
  }
  return at;
}

/// Appends `text` to `out` with each secret masked, a match beginning only where a byte of the text
/// begins, never inside an escape or a reference.
void append_masked(std::string& out, std::string_view text, const Known& secrets, bool as_read) {
  std::size_t copied = 0;
  for (std::size_t at = 0; at < text.size();) {
    // No escape or reference begins at a byte that no secret begins at: a backslash and `&` are.
    while (at < text.size() && !secrets.begins[static_cast<unsigned char>(text[at])]) ++at;
    if (at == text.size()) break;
    // The first byte of a secret here is the byte itself, or the one that what begins here stands
    // for; of the secrets that begin with any of them, the longest match is masked.
    const auto unit = as_read ? unit_at(text, at) : std::nullopt;
    const char firsts[] = {text[at], percent_at(text, at).value_or(text[at]),
                           unit ? unit->bytes.front() : text[at]};
    std::optional<std::size_t> end;
    for (std::size_t first = 0; first < std::size(firsts); ++first) {
      if (std::ranges::find(firsts, firsts[first]) != firsts + first) continue;
      for (const auto& secret : secrets.starting[static_cast<unsigned char>(firsts[first])]) {
        auto found = match_end(text, at, secret.value, as_read);
        if (found && secret.by_chance && !stands_as_secret(text, at, *found)) found.reset();
        if (!found) continue;
        if (!end || *found > *end) end = found;
        break;
      }
    }
    if (end) {
      out.append(text.substr(copied, at - copied)).append(masked);
      at = copied = *end;
      continue;
    }
    at += unit ? unit->size : 1;
  }
  out.append(text.substr(copied));
}

std::string masked_in(std::string_view text, const Known& secrets, bool as_read) {
  std::string out;
  out.reserve(text.size());
  append_masked(out, text, secrets, as_read);
  return out;
}

std::shared_ptr<const Known> snapshot() { return known().copy(); }

bool known_whole(std::string_view value) {
  return lists::contains(snapshot()->values, value, &Secret::value);
}

}  // namespace

void remember(std::string_view value) {
  // What a program is given may reach it, or come back from it, without its surrounding blanks.
  const auto blank = " \t\r\n";
  auto trimmed = value.substr(std::min(value.find_first_not_of(blank), value.size()));
  trimmed = trimmed.substr(0, trimmed.find_last_not_of(blank) + 1);
  const std::string forms[] = {std::string{value}, std::string{trimmed}, percent_decoded(trimmed)};
  auto held = known().lock();
  std::vector<Secret> fresh;
  const auto kept = [&](const std::string& form) {
    const auto same = [&](const Secret& secret) { return secret.value == form; };
    return std::ranges::any_of((*held)->values, same) || std::ranges::any_of(fresh, same);
  };
  for (const auto& form : forms) {
    if (characters(form) >= min_secret_chars && !kept(form)) {
      fresh.push_back({form, by_chance(form)});
    }
  }
  // A secret read again, as a proxy is at each request, changes nothing.
  if (fresh.empty()) return;
  auto next = std::make_shared<Known>();
  next->values = (*held)->values;
  std::ranges::move(fresh, std::back_inserter(next->values));
  std::ranges::stable_sort(next->values, std::ranges::greater{},
                           [](const Secret& secret) { return secret.value.size(); });
  for (const auto& secret : next->values) {
    const auto first = static_cast<unsigned char>(secret.value.front());
    next->starting[first].push_back(secret);
    next->begins[first] = true;
  }
  for (const char stands_for_another : {'%', '\\', '&'}) {
    next->begins[static_cast<unsigned char>(stands_for_another)] = true;
  }
  *held = std::move(next);
}

}  // namespace reva::secrets

namespace reva::incoming {

std::string work(std::string_view text) {
  const auto known = secrets::snapshot();
  if (known->values.empty()) return std::string{text};
  auto out = secrets::masked_in(text, *known, false);
  // A text may quote JSON, which writes a quote, a backslash or a letter of a secret escaped, and a
  // lesson or a chat is read as Markdown, which also writes punctuation escaped and reads HTML's
  // character references: the text is read again as its reader reads it.
  if (out.contains('\\') || out.contains('&')) out = secrets::masked_in(out, *known, true);
  return out;
}

void work(Json& value) {
  if (value.is_string()) {
    value = work(value.get_ref<const std::string&>());
  } else if (value.is_object()) {
    for (auto field : value.items()) {
      // The whole value of a field that names a secret stands as one, however ordinary it is.
      auto& held = field.value();
      if (held.is_string() && secret_names::names_a_secret_plainly(field.key()) &&
          secrets::known_whole(held.get_ref<const std::string&>())) {
        held = std::string{secrets::masked};
      } else {
        work(held);
      }
    }
  } else if (value.is_array()) {
    for (auto& item : value) work(item);
  }
}

}  // namespace reva::incoming
