/*
 * Turns the desk's stored settings and class ids into the words a person reads. A value is worded
 * by the `shown` kind of its setting, and one that is not set is first taken as an empty string.
 * Class names come from labels read once from the database, with the catalogue and then the bare
 * id behind them.
 */
#include "portability/steering.hpp"

#include <cmath>

#include <fmt/format.h>

#include "base/incoming.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "catalog/catalog.hpp"
#include "custom/draft.hpp"
#include "portability/tutors.hpp"

namespace reva::domain::portability {

ClassNames ClassNames::of(Connection& db) {
  Labels own;
  using Own = std::pair<std::string, std::string>;
  for (const auto& [id, draft] : db.all<Own>("SELECT id, draft_json FROM custom_courses")) {
    // A draft that does not read leaves no entry, so its class falls through to the catalogue or
    // its id.
    if (auto label = own_label(draft)) own.emplace(id, std::move(*label));
  }
  return ClassNames{std::move(own)};
}

std::optional<std::string> ClassNames::own_label(std::string_view draft_json) {
  return json::try_read<custom::CourseDraft>(draft_json).transform([](custom::CourseDraft draft) {
    return std::move(draft.label);
  });
}

std::string ClassNames::operator()(std::string_view course) const {
  if (const auto own = own_.find(course); own != own_.end()) return own->second;
  const auto* known = catalog::course(course);
  return known ? known->label : std::string{course};
}

namespace {

/// "$1,000,000.00"
std::string dollars(double amount) {
  auto digits = fmt::format("{:.2f}", amount);
  const auto point = digits.find('.');
  const std::size_t first = digits.starts_with('-') ? 1 : 0;
  // Commas go in from the point leftwards, so the positions still to come stay valid: "1234567.50"
  // gets one at 4, then at 1, giving "1,234,567.50". The bound counts from `first`, which keeps
  // "-123.45" from gaining a comma after its sign.
  for (auto at = point; at > first + 3; at -= 3) digits.insert(at - 3, ",");
  return digits.insert(first, "$");
}

std::string runners_shown(const std::string& list) {
  const auto runners = json::try_read<std::vector<std::string>>(list);
  if (!runners) return list;
  std::vector<std::string> named;
  for (const auto& runner : *runners) named.push_back(runner_shown(runner));
  return text::join(named, ", ");
}

}  // namespace

std::string shown(const SteeringSetting& setting, const std::optional<std::string>& value) {
  const auto given = value.value_or("");
  switch (setting.shown) {
    case Shown::Text: return incoming::report(given);
    case Shown::Runner: return runner_shown(given);
    case Shown::Runners: return text::is_blank(given) ? "" : runners_shown(given);
    case Shown::Dollars: {
      // The desk reads a budget it cannot read as no budget at all.
      const auto amount = text::parse<double>(given).value_or(0);
      // An infinite amount is printed without a decimal point, which `dollars` needs to place its
      // commas.
      if (!std::isfinite(amount)) return given;
      return amount == 0 ? "" : dollars(amount);
    }
    // Only the exact text "false" reads as off, so an unset value shows "yes".
    case Shown::OnUnlessFalse: return given == "false" ? "no" : "yes";
  }
  return given;
}

}  // namespace reva::domain::portability
