/*
 * Checks a typed escape phrase against the stored one and limits the guesses through a list of
 * failure times that the caller keeps between calls. Old failures are dropped first, then the
 * limit and the stored phrase are checked, and only then is the typed text compared.
 */
#include "focus/kiosk/escape_phrase.hpp"

#include <algorithm>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "storage/config.hpp"

namespace reva::kiosk {
namespace {

constexpr std::size_t min_phrase_bytes = 40;
constexpr std::size_t max_failures = 3;
constexpr std::chrono::seconds failure_lifetime{60};

std::string stored_phrase(Connection& db) {
  std::string phrase;
  log::on_failure(log::Level::Warn, "could not read the escape phrase", [&] {
    // A phrase that is missing or cannot be read comes back empty, which `verify_escape` refuses
    // as too short.
    phrase = text::trimmed(db::get_config(db, "escape_phrase").value_or(""));
  });
  return phrase;
}

/// Takes as long wherever the first difference lies.
bool same_bytes(std::string_view left, std::string_view right) {
  std::size_t difference = left.size() ^ right.size();
  for (std::size_t at = 0; at < std::min(left.size(), right.size()); ++at) {
    difference |= static_cast<unsigned char>(left[at] ^ right[at]);
  }
  return difference == 0;
}

}  // namespace

bool verify_escape(Connection& db, EscapeFailures& failures, std::string_view typed, Moment now) {
  std::erase_if(failures, [&](Moment failed) { return now - failed >= failure_lifetime; });
  if (failures.size() >= max_failures) {
    // A refused attempt is not recorded, so trying again during the wait does not lengthen it.
    throw Refusal("too many attempts, wait {} seconds", failure_lifetime.count());
  }
  const auto phrase = stored_phrase(db);
  if (phrase.size() < min_phrase_bytes) throw Refusal("escape phrase is not safely configured");

  // Both sides are trimmed, so spaces around the phrase do not matter, but those inside it do.
  if (!same_bytes(phrase, text::trim(typed))) {
    failures.push_back(now);
    return false;
  }
  failures.clear();
  return true;
}

}  // namespace reva::kiosk
