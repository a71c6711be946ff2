#pragma once

#include <string>
#include <string_view>

#include "custom/draft.hpp"
#include "custom/store.hpp"

namespace reva::test {

/// A draft that the validator passes: six topics over the four stages, each citing two pages of
/// "doc.rust-lang.org".
domain::custom::CourseDraft valid_draft(std::string_view id = "custom-rust");

/// A brief whose title makes the id "custom-rust".
domain::custom::CourseBrief rust_brief();

/// A stored class with a valid draft, reviewed, fetched and read: nothing blocks its publication.
domain::custom::CustomCourseView ready_class(
    Connection& db, const domain::custom::CourseBrief& brief = rust_brief());

}  // namespace reva::test
