#include "portability/steering.hpp"

#include <fmt/format.h>

#include "base/json.hpp"
#include "catalog/catalog.hpp"
#include "custom/draft.hpp"

namespace reva::domain::portability {

ClassNames ClassNames::of(Connection& db) {
  Labels own;
  using Own = std::pair<std::string, std::string>;
  for (const auto& [id, draft] : db.all<Own>("SELECT id, draft_json FROM custom_courses")) {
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

std::string command_name(std::string_view class_name) {
  return fmt::format("the custom command of “{}”", class_name);
}

}  // namespace reva::domain::portability
