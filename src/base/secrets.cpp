#include "base/secrets.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "base/guarded.hpp"
#include "base/lists.hpp"

namespace reva::secrets {
namespace {

constexpr std::string_view masked = "***";

/// A value kept, and whether ordinary text may hold it by chance: such a one is masked only where
/// it stands as a secret.
struct Secret {
  std::string value;
  bool by_chance = false;
};

struct Known {
  std::vector<Secret> values;
  /// The secrets that may begin at a byte of a text, longest first, so that a secret that holds
  /// another is masked whole. Any of them may begin percent-encoded, or escaped in JSON.
  std::array<std::vector<Secret>, 256> starting;
  /// Whether any does, a byte at a time.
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

/// Whether ordinary text may hold `value` by chance: a short one, digits alone (a year, a time, a
/// number), or letters alone (a word of any language).
bool by_chance(std::string_view value) {
  if (characters(value) < distinctive_chars) return true;
  const bool digits = std::ranges::all_of(value, is_ascii_digit);
  const bool letters = std::ranges::all_of(
      value, [](char c) { return is_ascii_letter(c) || static_cast<unsigned char>(c) >= 0x80; });
  return digits || letters;
}

/// The last word of the name that ends at `end` in `text` (`x-api-key`, `ANTHROPIC_API_KEY`,
/// `apiKey`, `_authToken`), in lower case.
std::string last_name_word(std::string_view text, std::size_t end) {
  auto start = end;
  while (start > 0 && is_name_byte(text[start - 1])) --start;
  auto name = text.substr(start, end - start);
  while (!name.empty() && !is_ascii_digit(name.back()) && !is_ascii_letter(name.back())) {
    name.remove_suffix(1);
  }
  auto from = name.size();
  while (from > 0 && (is_ascii_letter(name[from - 1]) || is_ascii_digit(name[from - 1]))) {
    --from;
    // A capital after a small letter begins a word of its own: `apiKey`.
    const bool capital = name[from] >= 'A' && name[from] <= 'Z';
    if (capital && from > 0 && name[from - 1] >= 'a' && name[from - 1] <= 'z') break;
  }
  std::string word{name.substr(from)};
  for (auto& c : word) c = static_cast<char>(c | (is_ascii_letter(c) ? 0x20 : 0));
  return word;
}

/// Whether the value at `at` in `text` is what a setting, a field or a header that names a secret
/// holds: `key=…`, `"apiKey": "…"`, `x-api-key: …`, `_authToken=…`, `Bearer …`.
bool in_secret_field(std::string_view text, std::size_t at) {
  static constexpr std::string_view names[] = {"key",       "apikey",     "token",      "secret",
                                               "password",  "passwd",     "pass",       "pwd",
                                               "authtoken", "credential", "credentials"};
  const auto skip_back = [&](std::size_t from, std::string_view over) {
    while (from > 0 && over.contains(text[from - 1])) --from;
    return from;
  };
  auto before = skip_back(at, " \t\"'\\");
  const auto name_end = before;
  if (last_name_word(text, name_end) == "bearer" && name_end < at) return true;
  if (before == 0 || (text[before - 1] != '=' && text[before - 1] != ':')) return false;
  before = skip_back(before - 1, " \t\"'\\");
  return lists::contains(names, last_name_word(text, before));
}

/// Whether the text at [`at`, `end`) stands as a secret: the whole password or user part of an
/// address (`//learner:…@`, `//…@host`), or the whole value of a secret's field, which ends where
/// the text or a sentence goes on (`token=test-case` holds another value).
bool stands_as_secret(std::string_view text, std::size_t at, std::size_t end) {
  if (end < text.size() && text[end] == '@') {
    return at > 0 && (text[at - 1] == ':' || (at >= 2 && text.substr(at - 2, 2) == "//"));
  }
  const bool value_ends =
      end == text.size() || std::string_view{" \t\r\n\"'&,;)]}>\\"}.contains(text[end]) ||
      (text[end] == '.' &&
       (end + 1 == text.size() || std::string_view{" \n"}.contains(text[end + 1])));
  return value_ends && in_secret_field(text, at);
}

/// One byte as a JSON string writes it, and how many bytes that takes.
struct Unit {
  char byte;
  std::size_t size;
};

/// The byte that the JSON escape at `at` stands for: `\"`, `\n`, `\u0041`.
std::optional<Unit> escape_at(std::string_view text, std::size_t at) {
  if (text[at] != '\\' || at + 1 >= text.size()) return std::nullopt;
  switch (text[at + 1]) {
    case '"': return Unit{'"', 2};
    case '\\': return Unit{'\\', 2};
    case '/': return Unit{'/', 2};
    case 'b': return Unit{'\b', 2};
    case 'f': return Unit{'\f', 2};
    case 'n': return Unit{'\n', 2};
    case 'r': return Unit{'\r', 2};
    case 't': return Unit{'\t', 2};
    case 'u': break;
    default: return std::nullopt;
  }
  if (at + 5 >= text.size()) return std::nullopt;
  int code = 0;
  for (std::size_t digit = 2; digit < 6; ++digit) {
    const int value = hex(text[at + digit]);
    if (value < 0) return std::nullopt;
    code = code * 16 + value;
  }
  return code < 0x80 ? std::optional{Unit{static_cast<char>(code), 6}} : std::nullopt;
}

/// Where `secret` ends in `text` when it begins at `at`, each of its bytes as it stands, as `%XX`
/// in either case, or, where `escapes`, as a JSON escape.
std::optional<std::size_t> match_end(std::string_view text, std::size_t at, std::string_view secret,
                                     bool escapes) {
  for (const char wanted : secret) {
    if (at >= text.size()) return std::nullopt;
    if (const auto decoded = percent_at(text, at); decoded && *decoded == wanted) {
      at += 3;
      continue;
    }
    if (const auto unit = escapes ? escape_at(text, at) : std::nullopt) {
      if (unit->byte != wanted) return std::nullopt;
      at += unit->size;
      continue;
    }
    if (text[at] != wanted) return std::nullopt;
    ++at;
  }
  return at;
}

/// Appends `text` to `out` with each secret masked, a match beginning only where a byte of the text
/// begins, never inside an escape.
void append_masked(std::string& out, std::string_view text, const Known& secrets, bool escapes) {
  std::size_t copied = 0;
  for (std::size_t at = 0; at < text.size();) {
    // No escape begins at a byte that no secret begins at, as a backslash is one.
    while (at < text.size() && !secrets.begins[static_cast<unsigned char>(text[at])]) ++at;
    if (at == text.size()) break;
    std::optional<std::size_t> end;
    for (const auto& secret : secrets.starting[static_cast<unsigned char>(text[at])]) {
      end = match_end(text, at, secret.value, escapes);
      if (end && secret.by_chance && !stands_as_secret(text, at, *end)) end.reset();
      if (end) break;
    }
    if (end) {
      out.append(text.substr(copied, at - copied)).append(masked);
      at = copied = *end;
      continue;
    }
    const auto unit = escapes ? escape_at(text, at) : std::nullopt;
    at += unit ? unit->size : 1;
  }
  out.append(text.substr(copied));
}

std::string masked_in(std::string_view text, const Known& secrets, bool escapes) {
  std::string out;
  out.reserve(text.size());
  append_masked(out, text, secrets, escapes);
  return out;
}

std::shared_ptr<const Known> snapshot() { return known().copy(); }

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
    if (first != '%') next->starting['%'].push_back(secret);
    if (first != '\\') next->starting['\\'].push_back(secret);
  }
  for (std::size_t byte = 0; byte < 256; ++byte) next->begins[byte] = !next->starting[byte].empty();
  *held = std::move(next);
}

std::string mask_secrets(std::string_view text) {
  const auto secrets = snapshot();
  if (secrets->values.empty()) return std::string{text};
  auto out = masked_in(text, *secrets, false);
  // A text may quote JSON, which writes a quote or a backslash of a secret escaped.
  if (out.contains('\\')) out = masked_in(out, *secrets, true);
  return out;
}

void mask_strings(Json& value) {
  if (value.is_string()) {
    value = mask_secrets(value.get_ref<const std::string&>());
  } else if (value.is_array() || value.is_object()) {
    for (auto& item : value) mask_strings(item);
  }
}

}  // namespace reva::secrets
