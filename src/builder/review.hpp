#pragma once

#include <stop_token>
#include <string>
#include <vector>

#include "custom/records.hpp"
#include "custom/store.hpp"
#include "generation/generator.hpp"

namespace reva::class_builder {

using domain::custom::ReviewFinding;

/// The tutor's answer to a review.
struct Review {
  std::vector<ReviewFinding> findings;
};
BOOST_DESCRIBE_STRUCT(Review, (), (findings))

/// Has the tutor read the draft back as its editor. The first read lists everything; a later one,
/// shown the earlier findings, only confirms. Answers the cleaned findings, highest weight first.
std::vector<ReviewFinding> review_custom_course(const Generator& generator,
                                                const domain::custom::CourseBrief& brief,
                                                const domain::custom::CourseDraft& draft,
                                                const std::vector<ReviewFinding>& earlier,
                                                const std::stop_token& stop);

std::string review_prompt(const domain::custom::CourseBrief& brief,
                          const domain::custom::CourseDraft& draft,
                          const std::vector<ReviewFinding>& earlier);
/// Drops empty findings, settles weights and topics, keeps sixty and orders them by weight.
std::vector<ReviewFinding> cleaned(std::vector<ReviewFinding> findings,
                                   const domain::custom::CourseDraft& draft);
/// The earlier findings as the confirming read shows them, one line each.
std::string earlier_text(const std::vector<ReviewFinding>& findings);

}  // namespace reva::class_builder
